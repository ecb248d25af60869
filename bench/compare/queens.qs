/* All 92 solutions of 8 queens, @N@ times; the queens placed so far are a list, grown with paft:. */
(db init:)
(Bench mkw:)
(TAVI/TAVI new: Q/Bench)
(Q/Bench am: ok: `?qs `?c => `((`?d is: (?qs count:)) , (`?k is: 0) , (`?bad is: NIL) , (?qs loop: `?q `((`?k +1:) , (`?dist is: ((?d -: ?k) +: 1)) , (((?q ==: ?c) or: ((?q -: ?c) ==: ?dist) ((?c -: ?q) ==: ?dist)) if: then: (`?bad is: TRUE)))) , (?bad not:)))
(Q/Bench am: place: `?qs => `(((?qs count:) ==: 8) if: then: 1 else: ((`?s is: 0) , (`?c is: 0) , ((?c <: 8) while: ((SELF ok: ?qs ?c) if: then: (`?s +=: (SELF place: (?qs paft: l ?c)))) (`?c +1:)) , ?s)))
((`?r is: 0) , (`?t is: 0) , ((?r <: @N@) while: (`?t +=: (Q/Bench place: NIL)) (`?r +1:)) , ?t)
