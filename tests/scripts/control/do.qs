# do: evaluates its arguments in order; the last value is the result.
(1 do: 2 3)
=> 3
(1 do: (2 +: 2))
=> 4
# break stops the sequence with the value before it.
(1 do: 2 break 3)
=> 2
(1 do: break)
=> 1
(break do: 1 2)
=> break
(1 do:)
=> NIL
# Nothing after break is evaluated.
(1 do: 2 break (1 /: 0))
=> 2
# noundo: runs its body the same way.
(1 noundo: 2 3)
=> 3
(1 noundo: 2 break 3)
=> 2
