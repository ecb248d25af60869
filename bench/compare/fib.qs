/* fib: @N@ as a recursive method: two sends per call that does not end the recursion. */
(db init:)
(Bench mkw:)
(TAVI/TAVI new: M/Bench)
(M/Bench am: fib: `?n => `((?n <: 2) if: then: ?n else: ((SELF fib: (?n -: 1)) +: (SELF fib: (?n -: 2)))))
(M/Bench fib: @N@)
