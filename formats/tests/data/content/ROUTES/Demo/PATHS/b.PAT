SIMISA@@@@@@@@@@JINX0P0t______

TrackPDPs ( TrackPDP ( 0 0 1 2 3 1 0 ) )
TrackPath ( TrPathName ( b ) Name ( "Branch" ) TrPathNodes ( 1 TrPathNode ( 0 -1 -1 0 ) ) )
