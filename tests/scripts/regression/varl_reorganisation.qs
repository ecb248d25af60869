# Growing a list in a loop fills the variable lists' pools with the old values; reorganising them
# must keep every value intact, however often it runs.
# 4,000 insertions at the front (each shares the rest of the list with the old value).
(`?l is: NIL) (`?i is: 0) (((?i <: 4000) while: (`?i +1:) (`?l is: (?l pbef: 1 ?i))) , (?l count:)) (?l hd: 3) (?l elem: l)
=> NIL 0 4000 (4000 3999 3998) 1
# 4,000 insertions at the end copy the list each time: the message sends reorganise several
# times on the way, some of them while the list read by concat: still lends the old pool its
# elements.
(`?l is: NIL) (`?i is: 0) (((?i <: 4000) while: (`?i +1:) (?l concat: (`?l is: (?l paft: l ?i)))) , (?l count:)) (?l hd: 3) (?l elem: l)
=> NIL 0 4000 (1 2 3) 4000
# Rebinding a list of 262,144 elements reaches the variable-list block limit in the middle of a
# copy, several times; each time the copy goes on after the reorganisation (it used to start
# reorganisation after reorganisation until the stack overflowed).
(`*l is: 1 2 3 4) (`?i is: 0) (((?i <: 16) while: (`?i +1:) (`*l is: *l *l)) , (*l count:)) (`?j is: 0) (((?j <: 12) while: (`?j +1:) (`*l is: *l)) , (*l count:)) (*l hd: 2) (*l elem: l)
=> 1 2 3 4 0 262144 0 262144 1 2 4
# The values survive into the next message of the same pass.
(`*l is: 1 2 3 4) (`?i is: 0) (((?i <: 16) while: (`?i +1:) (`*l is: *l *l)) , (`?j is: 0) , ((?j <: 12) while: (`?j +1:) (`*l is: *l)) , (((*l count:) ==: 262144) if: then: ok else: lost))
=> 1 2 3 4 0 ok
