# chstr: prints a value into a string, and reads a string back into a value (unevaluated).
(x chstr:)
=> "x"
("(a b)" chstr:)
=> (a b)
(`(1 +: 2) chstr:)
=> "(1 +: 2)"
("(1 +: 2)" chstr:)
=> (1 +: 2)
((a "b" 5L)' chstr: `?s) ?s
=> "(a "b" 5L)" "(a "b" 5L)"
# A blank string gives NIL; a string that is not an expression fails the primitive.
("   " chstr:)
=> NIL
("(a" chstr:)
=> chstr: the string cannot be read as an expression
=> Evaluation failed
# A printed value longer than a string can hold gives NIL.
(`(aaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbbbbbbb cccccccccccccccccccccccccc dddddddddddddddddddddddd eeeeeeeeeeeeeeeeeeeeeeeeee) chstr:)
=> String is too long!
=> NIL
# quote: wraps every cell of the value in its own backquote.
((1 2)' quote:)
=> `(1 2)
(`*v is: 1 2) (*v quote:)
=> 1 2 `1 `2
(x quote: `?q) ?q
=> `x `x
