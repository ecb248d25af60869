# "&show" of a card's popup (and "crd" of "&show") opens a show window titled "<card> card"
# with the card's text, which getcard: wrote to "shtmp"; a space typed in it reads the card
# again with getcard:.
@file src Dear reader,
@file src this card is shown.
@tavi (zoo init:)
@tavi (Zoo mkw:)
@tavi (TAVI/TAVI new: notes.txt/Zoo)
@tavi (notes.txt/Zoo mktextfile:)
@tavi (notes.txt/Zoo mkcard: e.crd "../src")
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 41000
@ui click 9002 row Zoo
@ui double-click 9003 row notes.txt
@ui right-click 9003 row "   e.crd"
@ui pick c&ard &show
@ui show window "e.crd/Zoo card"
@ui window TaviWClass
@ui right-click 9003 row "   e.crd"
@ui pick &show crd
@ui window "e.crd/Zoo card"
@ui close
@ui window "e.crd/Zoo card"
@ui key 1001 space
@ui show
@ui show windows
=> window RichEdWClass "e.crd/Zoo card"
=>   rich 1001 "Dear reader,\nthis card is shown.\n "
=> CLOSE msg.hwnd=60 logohwnd=0
=> window RichEdWClass "e.crd/Zoo card"
=>   rich 1001 "Dear reader,\nthis card is shown.\n "
=> window TaviWClass "QUARN Browser -- ODB: [ <tmp>/zoo ]"
=> window InputBoxWClass "Msg Input to QUARN"
=> window RichEdWClass "e.crd/Zoo card"
