# Without windows show: prints its listing on the console, whatever its arguments.
(db init:) (W mkw:) (TAVI/TAVI new: C/W)
(C/W am: go: `?n => `(?n +: 1))
(C/W show: met go:)
=> db W (C/W)
=> go:
=> SUPERC
=>   [TAVI/TAVI]
=> SONS
=>   []
=> SLOTS
=> METHODS
=>   [go:   ?n =>
=>     (?n +: 1)]
=> C/W
=> Object DataBase is updated!
