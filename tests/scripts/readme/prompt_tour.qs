# The examples of the README's section "At the prompt", so the documentation cannot drift.
(1 +: 2 3)
=> 6
(7 /: 2) (7 /: 2.0) (5 +: 5L)
=> 3 3.5 10L
((`?i is: 0) , ((?i <: 5) while: (`?i +1:)) , ?i)
=> 5
((1 <: 2) if: then: yes else: no)
=> yes
(`(a b c) match: `(?first *rest))
=> ((?first a) (*rest b c))
