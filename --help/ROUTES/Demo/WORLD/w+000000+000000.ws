SIMISA@@@@@@@@@@JINX0w0t______

Tr_Worldsoundfile (
	SoundSource (
		Position ( 0 1.5 700 )
		FileName ( "DemoBell.sms" )
	)
)
