/* A counting while: of @N@ passes that sums its counter (32-bit integers wrap). No send. */
((`?i is: 0) , (`?s is: 0) , ((?i <: @N@) while: (`?i +1:) (`?s +=: ?i)) , ?s)
