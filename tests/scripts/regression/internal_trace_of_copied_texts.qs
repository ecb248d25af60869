# The internal trace shows the copy routine's line for every text copied as a value (a
# string literal, a name given to is:, the name read back from its binding), with the blocks
# taken as before: the copies made without the general copy's walk must still show it.
(x test_on: 1)
=> x
=> release_varl
=> release_pool
=> release_pool
=> release_pool
"a b"
=> mkvlist
=> GETBLOCK
=> eval_each
=> evaluate
=> copy_value
=> "a b"
=> release_varl
=> release_pool
=> release_pool
=> release_pool
((`?v is: abc) , ?v)
=> mkvlist
=> GETBLOCK
=> eval_each
=> evaluate
=> evaluate
=> send
=> dispatch_prim
=> eval_message_parts
=> evaluate
=> evaluate
=> copy_value
=> find_binding
=> new_binding
=> GETBLOCK
=> copy_value
=> GETBLOCK
=> evaluate
=> find_binding
=> copy_value
=> abc
=> release_varl
=> release_pool
=> release_pool
=> release_pool
(x test_off: 1)
=> mkvlist
=> GETBLOCK
=> eval_each
=> evaluate
=> send
=> dispatch_prim
=> eval_message_parts
=> evaluate
=> copy_value
=> evaluate
=> x
