SIMISA@@@@@@@@@@JINX0P0t______

Serial ( 1 )
TrackPDPs (
	TrackPDP ( 0 0 0 0.1 -880 1 1 )
	TrackPDP ( 0 0 0 1.5 -300 2 1 )
	TrackPDP ( 0 0 0 1.5 300 2 1 )
	TrackPDP ( 0 0 0 1.5 500 2 1 )
	TrackPDP ( 0 0 0 1.5 876.560803 1 1 )
)
TrackPath (
	TrPathName ( "Demo_Main" )
	TrPathFlags ( 00000000 )
	Name ( "Main line north" )
	TrPathStart ( "South End" )
	TrPathEnd ( "North End" )
	TrPathNodes ( 5
		TrPathNode ( 00000000 1 4294967295 0 )
		TrPathNode ( 00000000 2 4294967295 1 )
		TrPathNode ( 00000000 3 4294967295 2 )
		TrPathNode ( 00000000 4 4294967295 3 )
		TrPathNode ( 00000000 4294967295 4294967295 4 )
	)
)
