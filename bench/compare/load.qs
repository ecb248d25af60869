/* Loads the database that create.qs made and adds up the slot v of every son of Item/Bench. */
(db load: Bench)
((`?s is: 0) , ((Item/Bench obidx: son) loop: `?o `(`?s +=: (?o gv: v))) , ?s)
