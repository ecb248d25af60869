# map: evaluates the body for every element; NIL values are left out unless K is NIL.
((1 2 3)' map: `?x `((?x ==: 2) if: then: NIL else: ?x))
=> (1 3)
((1 2 3)' map: `?x `((?x ==: 2) if: then: NIL else: ?x) NIL)
=> (1 NIL 3)
((a b c d)' map: `?x `((?x ==: c) if: then: break else: (?x attach: ?x)))
=> (aa bb)
(abc map: `?c `(?c attach: 1))
=> a1 b1 c1
