# A trace switched on while a message runs shows that message's reply: the arguments of do:
# switch it on, and the do: message, begun untraced, replies under the trace like every
# message after it.
(1 do: (TAVI trace_on: 9)) (TAVI trace_off:)
=>           2<= Reply    : T
=>      1Arg         : T
=>      1<= Reply    : T
=> T 0
((1 2)' loop: `?x `((?x ==: 2) if: then: (TAVI trace_on: 9))) (TAVI trace_off:)
=>               3<= Reply    : T
=>           2then:-Arg.  : T
=>           2<= Reply    : T
=>      1Arg         : T
=>      1<= Reply    : T
=> T 0
