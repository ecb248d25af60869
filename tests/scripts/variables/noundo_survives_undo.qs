# A rolled-back undo: restores the variables, except those bound inside noundo:.
(`?a is: 0) (1 undo: (`?a is: 1) (2 noundo: (`?b is: 2)) NIL) ?a ?b
=> 0 NIL 0 2
