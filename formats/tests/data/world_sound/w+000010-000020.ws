SIMISA@@@@@@@@@@JINX0w0t______

Tr_Worldsoundfile (
	SoundSource (
		Position ( 1 2 3 )
		FileName ( horn.sms )
	)
	SoundSource (
		UiD ( 77.9 )
		Position ( -10.5 4 )
		FileName ( "Bells\Church Bell.sms" )
		FileName ( second.sms )
	)
	SoundSource ( Position ( 1 2 3 ) Wrapper ( FileName ( deep.sms ) ) )
	SoundSource ( FileName ( ) )
	Other ( FileName ( other.sms ) )
	SoundSource ( UiD ( x ) Position ( a b c ) FileName ( plain.sms ) )
)
Tr_Worldsoundfile ( SoundSource ( FileName ( second_block.sms ) ) )
