# A ?variable cannot take a chain of several values: message 261, the variable is unbound.
(`?z is: 1) (`?z is: 1 2) ?z
=> A ?variable cannot take several values: now unbound
=> 1 NIL NIL
