(4 sqrt:)
=> 2.00
(2.25 sqrt: `?s) ?s
=> 1.5 1.5
(-4 sqrt:)
=> Object must be positive number!
=> NIL
