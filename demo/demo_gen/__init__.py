"""Writers of the demo installation's files, one module per kind of file."""
