# Without an open database the database primitives say so and answer NIL.
(Zoo mkw:)
=> Activate TAVI Browser and select a base!
=> NIL
(x gw:)
=> Activate TAVI Browser and select a base!
=> NIL
(x getdir:) (x save:)
=> NIL x
(a/W getobjname:) (a/W getwldname:)
=> a W
