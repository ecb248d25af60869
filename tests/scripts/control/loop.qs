# loop: binds the variable to each element in turn and evaluates the body.
((a b c)' loop: `?x `?x)
=> c
(`?s is: 0) ((1 2 3 4)' loop: `?x `(`?s +=: ?x)) ?s
=> 0 10 10
# break stops the loop, and the result is the name break itself.
((1 2 3)' loop: `?x `((?x ==: 2) if: then: break))
=> break
# Nothing to iterate or no body: NIL.
(NIL loop: `?x `?x)
=> NIL
((a b c)' loop: `?x)
=> NIL
