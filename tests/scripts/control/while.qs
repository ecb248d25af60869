# while: repeats its body while the condition holds; the result is the last body value.
(`?i is: 0) ((?i <: 5) while: (`?i +1:)) ?i
=> 0 5 5
# A condition that is NIL at once gives NIL and the body never runs.
(NIL while: (1 /: 0))
=> NIL
# break ends the loop with the body value evaluated just before it.
(`?i is: 0) ((?i <: 9) while: (`?i +1:) ((?i ==: 3) if: then: break)) ?i
=> 0 3 3
# A body that breaks at once ends with NIL.
(1 while: break)
=> NIL
# Without a body the loop ends after the first true condition.
(1 while:)
=> NIL
# Every body expression runs in every pass.
(`?i is: 0) (`?s is: 0) ((?i <: 4) while: (`?i +1:) (`?s +=: ?i)) ?s
=> 0 0 10 10
# A break at the head of the body ends with the last value of the pass before.
(`?i is: 0) ((?i <: 9) while: ((?i ==: 3) if: then: break) (`?i +1:) (?i *: 10))
=> 0 30
