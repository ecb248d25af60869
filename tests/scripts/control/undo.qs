# undo: keeps what its block did unless the block ends in NIL; then the variables are as before.
(`?v is: 1) (1 undo: (`?v is: 2) 3) ?v
=> 1 3 2
(`?v is: 1) (1 undo: (`?v is: 2) NIL) ?v
=> 1 NIL 1
# The first NIL value stops the block and rolls it back.
(`?v is: 1) (1 undo: (`?v is: 2) NIL (`?v is: 3)) ?v
=> 1 NIL 1
# A NIL receiver runs nothing.
(`?v is: 1) (NIL undo: (`?v is: 2)) ?v
=> 1 NIL 1
# break stops the block with the value before it.
(1 undo: 2 break 3)
=> 2
# Bindings made under noundo: survive the roll-back.
(`?v is: 1) (1 undo: (1 noundo: (`?v is: 2)) NIL) ?v
=> 1 NIL 2
(`?w is: 1) (1 undo: (`?v is: 5) (1 noundo: (`?w is: 2)) NIL) ?v ?w
=> 1 NIL NIL 2
