/* Primes below @N@, 20 times, the flags in slots f2 ... of one object (written with pv:, read with gv:). */
(db init:)
(Bench mkw:)
(TAVI/TAVI new: S/Bench)
(S/Bench am: sieve: `?n => `((`?i is: 2) , ((?i <: ?n) while: (SELF pv: (f attach: ?i) 1) (`?i +1:)) , (`?c is: 0) , (`?i is: 2) , ((?i <: ?n) while: (((SELF gv: (f attach: ?i)) ==: 1) if: then: ((`?c +1:) , (`?j is: (?i *: ?i)) , ((?j <: ?n) while: (SELF pv: (f attach: ?j) 0) (`?j +=: ?i)))) (`?i +1:)) , ?c))
((`?r is: 0) , (`?t is: 0) , ((?r <: 20) while: (`?t +=: (S/Bench sieve: @N@)) (`?r +1:)) , ?t)
