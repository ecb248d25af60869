# The pretty print "((.).)" of the message input box works on the field clicked last: an
# unclosed expression is closed with " >)" per open bracket and re-indented; an over-closed one
# shows the formatted expression, a line of five dashes and the rest from the surplus ")" on.
# The bracket at the caret (the start, after a new text) is red up to its partner, the
# selector words green.
@ui open msg-input
@ui type 8000 "(Cat/Zoo new: (Kitten/Zoo legs: 4)"
@ui click 10350
@ui show
@ui echo pressed again on its own text, only the bracket at the caret is matched:
@ui key 8000 end
@ui key 8000 right
@ui key 8000 right
@ui click 10350
@ui show
@ui type 8000 "(a pv: b) c) (d e:)"
@ui click 10350
@ui show
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "(Cat/Zoo new:\n (Kitten/Zoo legs: 4) >)"
=>     colour 0-27 255,0,0
=>     colour 27-32 0,128,0
=>     colour 32-38 255,0,0
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)" focused
=>   button 2701 "--Line"
=>   button 2702 "++Line"
=> pressed again on its own text, only the bracket at the caret is matched:
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "(Cat/Zoo new:\n (Kitten/Zoo legs: 4) >)"
=>     colour 15-27 255,0,0
=>     colour 27-32 0,128,0
=>     colour 32-35 255,0,0
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)" focused
=>   button 2701 "--Line"
=>   button 2702 "++Line"
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "(a pv: b) c\n-----\n) (d e:)"
=>     colour 0-3 255,0,0
=>     colour 3-6 0,128,0
=>     colour 6-9 255,0,0
=>     colour 23-25 0,128,0
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)" focused
=>   button 2701 "--Line"
=>   button 2702 "++Line"
