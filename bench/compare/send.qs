/* @N@ sends of inc: to an object whose method adds its argument to the slot count. */
(db init:)
(Bench mkw:)
(TAVI/TAVI new: Counter/Bench)
(Counter/Bench as: count : 0)
(Counter/Bench am: inc: `?n => `(SELF pv: count (*count +: ?n)))
(Counter/Bench am: value: => `*count)
((`?i is: 0) , ((?i <: @N@) while: (`?i +1:) (Counter/Bench inc: 1)) , (Counter/Bench value:))
