# if: then: else: chooses by the truth of the receiver; NIL is the only false value.
(NIL if: then: a else: b)
=> b
(1 if: then: a)
=> a
(1 if: then: a else: b)
=> a
(NIL if: then: a)
=> NIL
(NIL if: else: b)
=> b
(7 if: else: b)
=> 7
(NIL if: else:)
=> NIL
# Without a branch the result is the receiver's value; an unknown word gives NIL.
(7 if:)
=> 7
(7 if: foo: 1)
=> NIL
# The branch not taken is not evaluated.
(NIL if: then: (1 /: 0) else: b)
=> b
(1 if: then: a else: (1 /: 0))
=> a
(1 if: else: (1 /: 0))
=> 1
# A chain is false only when every cell of it is NIL.
(`*c is: NIL NIL) (*c if: then: yes else: no)
=> NIL NIL no
(`*c is: NIL 1) (*c if: then: yes else: no)
=> NIL 1 yes
((NIL)' if: then: yes else: no)
=> yes
