SIMISA@@@@@@@@@@JINX0P0t______

Serial ( 1 )
TrackPDPs (
	TrackPDP ( 0 0 0 0.1 -880 1 1 )
	TrackPDP ( 0 0 0 1.5 -300 2 1 )
	TrackPDP ( 0 0 4.472309 1.5 -23.530308 1 1 )
	TrackPDP ( 0 0 0 1.5 300 2 1 )
	TrackPDP ( 0 0 0 1.5 450 1 1 )
)
TrackPath (
	TrPathName ( "Demo_Loop" )
	TrPathFlags ( 00000000 )
	Name ( "Through the loop" )
	TrPathStart ( "South End" )
	TrPathEnd ( "Loop North" )
	TrPathNodes ( 5
		TrPathNode ( 00000000 1 4294967295 0 )
		TrPathNode ( 00000000 2 4294967295 1 )
		TrPathNode ( 00000000 3 4294967295 2 )
		TrPathNode ( 00000000 4 4294967295 3 )
		TrPathNode ( 00000000 4294967295 4294967295 4 )
	)
)
