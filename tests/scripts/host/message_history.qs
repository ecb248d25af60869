# The history of the message input box after 100 sent messages holds messages 50 to 100;
# "--Line" steps back through them down to message 50 and stops there, "++Line" steps forward
# up to the newest and stops there. Message n is the text "n", whose result is n.
@ui open msg-input
@ui type 8000 "1"
@ui click OK
@ui type 8000 "2"
@ui click OK
@ui type 8000 "3"
@ui click OK
@ui type 8000 "4"
@ui click OK
@ui type 8000 "5"
@ui click OK
@ui type 8000 "6"
@ui click OK
@ui type 8000 "7"
@ui click OK
@ui type 8000 "8"
@ui click OK
@ui type 8000 "9"
@ui click OK
@ui type 8000 "10"
@ui click OK
@ui type 8000 "11"
@ui click OK
@ui type 8000 "12"
@ui click OK
@ui type 8000 "13"
@ui click OK
@ui type 8000 "14"
@ui click OK
@ui type 8000 "15"
@ui click OK
@ui type 8000 "16"
@ui click OK
@ui type 8000 "17"
@ui click OK
@ui type 8000 "18"
@ui click OK
@ui type 8000 "19"
@ui click OK
@ui type 8000 "20"
@ui click OK
@ui type 8000 "21"
@ui click OK
@ui type 8000 "22"
@ui click OK
@ui type 8000 "23"
@ui click OK
@ui type 8000 "24"
@ui click OK
@ui type 8000 "25"
@ui click OK
@ui type 8000 "26"
@ui click OK
@ui type 8000 "27"
@ui click OK
@ui type 8000 "28"
@ui click OK
@ui type 8000 "29"
@ui click OK
@ui type 8000 "30"
@ui click OK
@ui type 8000 "31"
@ui click OK
@ui type 8000 "32"
@ui click OK
@ui type 8000 "33"
@ui click OK
@ui type 8000 "34"
@ui click OK
@ui type 8000 "35"
@ui click OK
@ui type 8000 "36"
@ui click OK
@ui type 8000 "37"
@ui click OK
@ui type 8000 "38"
@ui click OK
@ui type 8000 "39"
@ui click OK
@ui type 8000 "40"
@ui click OK
@ui type 8000 "41"
@ui click OK
@ui type 8000 "42"
@ui click OK
@ui type 8000 "43"
@ui click OK
@ui type 8000 "44"
@ui click OK
@ui type 8000 "45"
@ui click OK
@ui type 8000 "46"
@ui click OK
@ui type 8000 "47"
@ui click OK
@ui type 8000 "48"
@ui click OK
@ui type 8000 "49"
@ui click OK
@ui type 8000 "50"
@ui click OK
@ui type 8000 "51"
@ui click OK
@ui type 8000 "52"
@ui click OK
@ui type 8000 "53"
@ui click OK
@ui type 8000 "54"
@ui click OK
@ui type 8000 "55"
@ui click OK
@ui type 8000 "56"
@ui click OK
@ui type 8000 "57"
@ui click OK
@ui type 8000 "58"
@ui click OK
@ui type 8000 "59"
@ui click OK
@ui type 8000 "60"
@ui click OK
@ui type 8000 "61"
@ui click OK
@ui type 8000 "62"
@ui click OK
@ui type 8000 "63"
@ui click OK
@ui type 8000 "64"
@ui click OK
@ui type 8000 "65"
@ui click OK
@ui type 8000 "66"
@ui click OK
@ui type 8000 "67"
@ui click OK
@ui type 8000 "68"
@ui click OK
@ui type 8000 "69"
@ui click OK
@ui type 8000 "70"
@ui click OK
@ui type 8000 "71"
@ui click OK
@ui type 8000 "72"
@ui click OK
@ui type 8000 "73"
@ui click OK
@ui type 8000 "74"
@ui click OK
@ui type 8000 "75"
@ui click OK
@ui type 8000 "76"
@ui click OK
@ui type 8000 "77"
@ui click OK
@ui type 8000 "78"
@ui click OK
@ui type 8000 "79"
@ui click OK
@ui type 8000 "80"
@ui click OK
@ui type 8000 "81"
@ui click OK
@ui type 8000 "82"
@ui click OK
@ui type 8000 "83"
@ui click OK
@ui type 8000 "84"
@ui click OK
@ui type 8000 "85"
@ui click OK
@ui type 8000 "86"
@ui click OK
@ui type 8000 "87"
@ui click OK
@ui type 8000 "88"
@ui click OK
@ui type 8000 "89"
@ui click OK
@ui type 8000 "90"
@ui click OK
@ui type 8000 "91"
@ui click OK
@ui type 8000 "92"
@ui click OK
@ui type 8000 "93"
@ui click OK
@ui type 8000 "94"
@ui click OK
@ui type 8000 "95"
@ui click OK
@ui type 8000 "96"
@ui click OK
@ui type 8000 "97"
@ui click OK
@ui type 8000 "98"
@ui click OK
@ui type 8000 "99"
@ui click OK
@ui type 8000 "100"
@ui click OK
@ui type 8000 ""
@ui click 2702
@ui echo ++Line at the newest keeps the field:
@ui show
@ui click 2701
@ui show
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui click 2701
@ui show
@ui click 2701
@ui show
@ui click 2701
@ui echo --Line at the oldest keeps the field:
@ui show
@ui click 2702
@ui show
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui click 2702
@ui show
@ui click 2702
@ui echo ++Line at the newest again:
@ui show
=> 1
=> 2
=> 3
=> 4
=> 5
=> 6
=> 7
=> 8
=> 9
=> 10
=> 11
=> 12
=> 13
=> 14
=> 15
=> 16
=> 17
=> 18
=> 19
=> 20
=> 21
=> 22
=> 23
=> 24
=> 25
=> 26
=> 27
=> 28
=> 29
=> 30
=> 31
=> 32
=> 33
=> 34
=> 35
=> 36
=> 37
=> 38
=> 39
=> 40
=> 41
=> 42
=> 43
=> 44
=> 45
=> 46
=> 47
=> 48
=> 49
=> 50
=> 51
=> 52
=> 53
=> 54
=> 55
=> 56
=> 57
=> 58
=> 59
=> 60
=> 61
=> 62
=> 63
=> 64
=> 65
=> 66
=> 67
=> 68
=> 69
=> 70
=> 71
=> 72
=> 73
=> 74
=> 75
=> 76
=> 77
=> 78
=> 79
=> 80
=> 81
=> 82
=> 83
=> 84
=> 85
=> 86
=> 87
=> 88
=> 89
=> 90
=> 91
=> 92
=> 93
=> 94
=> 95
=> 96
=> 97
=> 98
=> 99
=> 100
=> ++Line at the newest keeps the field:
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 ""
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=>   button 2701 "--Line"
=>   button 2702 "++Line" focused
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "99"
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=>   button 2701 "--Line" focused
=>   button 2702 "++Line"
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "51"
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=>   button 2701 "--Line" focused
=>   button 2702 "++Line"
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "50"
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=>   button 2701 "--Line" focused
=>   button 2702 "++Line"
=> --Line at the oldest keeps the field:
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "50"
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=>   button 2701 "--Line" focused
=>   button 2702 "++Line"
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "51"
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=>   button 2701 "--Line"
=>   button 2702 "++Line" focused
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "100"
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=>   button 2701 "--Line"
=>   button 2702 "++Line" focused
=> ++Line at the newest again:
=> window InputBoxWClass "Msg Input to QUARN"
=>   static 9000 "Type a QUARN expression"
=>   rich 8000 "100"
=>   default-button 1 "OK"
=>   button 2 "Cancel"
=>   button 9 "Help"
=>   button 10350 "((.).)"
=>   button 2701 "--Line"
=>   button 2702 "++Line" focused
