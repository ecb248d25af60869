/* Joining texts: @N@ times item<i>_<i> with attach:, adding up the lengths. */
((`?i is: 0) , (`?s is: 0) , ((?i <: @N@) while: (`?s +=: ((item attach: ?i _ ?i) count:)) (`?i +1:)) , ?s)
