# loop: binds the variable to each element in turn and evaluates the body.
((a b c)' loop: `?x `?x)
=> c
(`?s is: 0) ((1 2 3 4)' loop: `?x `(`?s +=: ?x)) ?s
=> 0 10 10
# Each pass binds the next element, whatever the type of the one before, and whatever the body
# did to the variable.
(`?s is: 0) ((1 2.5 3L 4 5)' loop: `?x `(`?s +=: ?x)) ?s ((7 8 9)' loop: `?x `((`?x +1:) , ?x))
=> 0 15.5 15.5 10
# break stops the loop, and the result is the name break itself.
((1 2 3)' loop: `?x `((?x ==: 2) if: then: break))
=> break
# Nothing to iterate or no body: NIL.
(NIL loop: `?x `?x)
=> NIL
((a b c)' loop: `?x)
=> NIL
# The body runs as the copy a backquote gives: comments inside it are dropped, and the same
# body runs again and again, nested in itself, and after its method redefined itself.
((1 2 3)' loop: `?x `(?x /* c */ +: 1)) ((1 2)' loop: `?x /* c */ `(?x +: 1) (NIL print: side))
=> side4 3
(db init:) (Bench mkw:) (TAVI/TAVI new: L/Bench)
=> db Bench (L/Bench)
(L/Bench am: nest: `?l => `(?l loop: `?x `(?l loop: `?y `((?x *: 10) +: ?y))))
=> nest:
(L/Bench nest: (1 2)') (L/Bench nest: (3 4)')
=> 22 44
(L/Bench am: redef: `?l => `(?l loop: `?x `((L/Bench am: redef: `?l => `gone) , ?x)))
=> redef:
(L/Bench redef: (1 2 3)') (L/Bench redef: (1 2 3)')
=> 3 gone
=> Object DataBase is updated!
