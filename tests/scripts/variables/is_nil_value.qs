# No value or NIL binds the variable to NIL and gives NIL.
(`?n is: 4) (`?n is: NIL) ?n
=> 4 NIL NIL
(`?n is: 4) (`?n is:) ?n
=> 4 NIL NIL
