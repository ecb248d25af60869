# Help, "&About..." opens the Browser's help file of the installation in a show window.
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui choose 10000
@ui show windows
=> window TaviWClass "QUARN Browser"
=> window InputBoxWClass "Msg Input to QUARN"
=> window RichEdWClass "c:\\quarn\\man\\b-browhlp.rtf"
