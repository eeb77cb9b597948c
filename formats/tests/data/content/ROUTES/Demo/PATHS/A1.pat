SIMISA@@@@@@@@@@JINX0P0t______

Serial ( 1 )
TrackPDPs (
	TrackPDP ( -1 2 10.500 20.250 -30.000 2 1 )
	trackpdp( -1 2 60.5 20.25 -30 1 )
	TrackPDP ( -1 2 99 20 -30 )
)
TrackPath (
	TrPathName ( "A1" )
	TrPathFlags ( 00000000 )
	Name ( "Main Line" )
	TrPathStart ( "Demo Yard" )
	TrPathEnd ( Halt )
	TrPathNodes ( 3
		TRPATHNODE ( 00000000 1 4294967295 0 )
		TrPathNode ( 0000000A 2 -1 1 )
		TrPathNode ( 00020002 -1 4294967295 2 )
	)
)
