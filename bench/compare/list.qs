/* A list of @N@ elements built with pbef: f, then reversed the same way: its last element plus its length. */
((`?l is: NIL) , (`?i is: 0) , ((?i <: @N@) while: (`?l is: (?l pbef: f ?i)) (`?i +1:)) , (`?r is: NIL) , (?l loop: `?x `(`?r is: (?r pbef: f ?x))) , ((?r elem: l) +: (?r count:)))
