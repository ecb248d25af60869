/* @N@ objects Obj1 ... under Item/Bench with a slot v = i each; saved, loaded again, the slots summed. */
(db init:)
(Bench mkw:)
(TAVI/TAVI new: Item/Bench)
(Item/Bench as: v : 0)
((`?i is: 0) , ((?i <: @N@) while: (`?i +1:) (Item/Bench new: ((Obj attach: ?i))') ((Obj attach: ?i) as: v : ?i)) , ((Item/Bench obidx: son) count:))
(x save:)
(db load: Bench)
((`?s is: 0) , ((Item/Bench obidx: son) loop: `?o `(`?s +=: (?o gv: v))) , ?s)
