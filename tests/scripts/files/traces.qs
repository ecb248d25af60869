# test_on: and test_off: give their receiver; the code must be an integer.
(x test_on: abc)
=> test_on:/test_off: the code must be an integer
=> NIL
(x test_off:)
=> test_on:/test_off: the code must be an integer
=> NIL
(x test_on: 2) (y test_off: 2) (z test_on: 999)
=> x y z
# Code 0: the primitive trace; each file primitive prints its label on entry.
(x test_on: 0)
=> x
(NIL print: a)
=> print:
=> a
(x test_off: 0)
=> x
(NIL print: a)
=> a
# Code 19 needs a name after it.
(x test_on: 19 abc) (x test_on: 19 5)
=> x NIL
# Codes 18 and 100 ask the object database, which is closed.
(x test_on: 18 abc)
=> Activate TAVI Browser and select a base!
=> NIL
(x test_off: 100)
=> Activate TAVI Browser and select a base!
=> NIL
# in: asks the object database too.
(abc in: TAVI)
=> Activate TAVI Browser and select a base!
=> NIL
