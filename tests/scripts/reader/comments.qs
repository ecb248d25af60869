# Comments are not values: they leave no result behind.
/* only a note */
=> NIL
(1 +:  /* inside a message */ 2)
=> 3
`(a /* inside a list */ b)
=> (a b)
(1 +: 2) /* a note */
=> 3
# A comment between two values does not make the second one run twice.
(`?n is: 0) (`?n +1:) /* c */ (`?n +1:) ?n
=> 0 1 2 2
