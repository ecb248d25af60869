# Wrong positions and overlong texts give NIL with their catalogue message.
((a b c)' elem: x)
=> Position must be an integer, f or l
=> NIL
((a b c)' sub: (1 x)')
=> Not a position (integer, f or l), or a file that cannot be opened
=> NIL
(NIL map: `?x `?x)
=> map: needs a receiver, a variable and a body
=> NIL
(nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn attach: x)
=> Joined text has 127 characters or more
=> NIL
