SIMISA@@@@@@@@@@JINX0w0t______

Tr_Worldfile (
	Static (
		UiD ( 1 )
		CollideFlags ( 0 )
		FileName ( DemoLamppost.s )
		StaticFlags ( 00000000 )
		Position ( -1000 0 -850 )
		QDirection ( 0 0 0 1 )
		VDbId ( 4294967295 )
		StaticDetailLevel ( 0 )
	)
	Forest (
		UiD ( 2 )
		TreeTexture ( DemoTree.ace )
		ScaleRange ( 0.8 1.2 )
		Area ( 160 120 )
		Population ( 60 )
		TreeSize ( 6 10 )
		StaticFlags ( 00100000 )
		Position ( 300 0 -300 )
		QDirection ( 0 0 0 1 )
		VDbId ( 4294967295 )
	)
)
