# A *variable takes a whole chain; read as *w it gives the elements, read as ?w one list.
(`*w is: 1 2) *w ?w
=> 1 2 1 2 (1 2)
# A ?variable bound to a list gives its elements when read as a *variable.
(`?k is: (1 2)') *k
=> (1 2) 1 2
