/* Creates 5,000 objects Obj1 ... Obj5000 under Item/Bench, each with its own slot v = i, and saves them. */
(db init:)
(Bench mkw:)
(TAVI/TAVI new: Item/Bench)
(Item/Bench as: v : 0)
((`?i is: 0) , ((?i <: 5000) while: (`?i +1:) (Item/Bench new: ((Obj attach: ?i))') ((Obj attach: ?i) as: v : ?i)) , ((Item/Bench obidx: son) count:))
(x save:)
