#!/usr/bin/env python3
"""Write the Czech ZORVEN example in the Kamenicky (KEYBCS2) code page.

The chapter and the edited word list are kept below as ordinary UTF-8
text.  Every character is converted with the explicit table KAMENICKY;
printable ASCII and the line feed pass unchanged, anything else is an
error (so a stray typographic quote or a capital Y with acute stops the
script instead of producing a broken file).

Usage:
  python3 make_czech.py          write czech/kapitola.tex and czech/kniha.LW
  python3 make_czech.py --show FILE
                                 print a Kamenicky file decoded to UTF-8
"""

import os
import sys

# Czech letters of the Kamenicky code page used by ZORVEN.
# Capital Y with acute is deliberately absent.
KAMENICKY = {
    "á": 0xA0, "č": 0x87, "ď": 0x83, "é": 0x82, "ě": 0x88,
    "í": 0xA1, "ň": 0xA4, "ó": 0xA2, "ř": 0xA9, "š": 0xA8,
    "ť": 0x9F, "ů": 0x96, "ú": 0xA3, "ý": 0x98, "ž": 0x91,
    "Á": 0x8F, "Č": 0x80, "Ď": 0x85, "É": 0x90, "Ě": 0x89,
    "Í": 0x8B, "Ň": 0xA5, "Ó": 0x95, "Ř": 0x9E, "Š": 0x9B,
    "Ť": 0x86, "Ů": 0xA6, "Ú": 0x97, "Ž": 0x92,
}
DECODE = {code: ch for ch, code in KAMENICKY.items()}

CHAPTER = r"""% kapitola.tex -- ukázková kapitola pro rejstřík (program ZORVEN)
% Kódování bratří Kamenických (KEYBCS2); soubor vzniká skriptem make_czech.py.
\chapter{Mosty přes Vltavu}
\label{kap:vltava}

\section{Nejstarší přechody}

Kdo dnes přijede do Prahy, ať vlakem z~Chrudimi, nebo autem
z~Brna, sotva si představí, že ještě v~desátém století projížděly
vozy řekou brodem. Obchodní cesty se tu ale sbíhaly odedávna, a
tak královna Judita dala postavit první kamenný most. Juditin most
spojil Staré Město s~Malou Stranou a s~cestou ke hradu; stál od
roku 1172, dokud jej roku 1342 nezničila velká povodeň. Led se
tehdy nahromadil u~mostu a pilíře nápor nevydržely.

\section{Kamenný most}

Základní kámen nového mostu položil roku 1357 císař Karel~IV.
Stavbu vedl Petr Parléř, stavitel chrámu svatého Víta. Jméno
Karla~IV. nese most až od roku 1870; do té doby mu Pražané
říkali prostě Kamenný most. Karlův most je dlouhý asi 516~metrů
a nese jej 16~oblouků. Údaje o~délce se v~pramenech mírně liší.
Hrubý odhad délky, která připadá na jeden oblouk i~s~pilířem, dává
\[
  \bar{s} = \frac{L}{n} = \frac{516}{16} \approx 32{,}3~\mathrm{m}.
\]
Pro přibližný výpočet se tvar oblouku nahrazuje parabolou
$y = h\,(1 - 4x^2/L^2)$, kde $h$ je výška a $L$ rozpětí.
% Skutečné oblouky jsou segmentové, parabola je jen náčrt.
Kamenné oblouky i~pilíře jsou z~pískovce.

O~stavbě se vypráví řada pověstí. Podle jedné se do malty
přidávala vejce, která musely posílat obce z~celé země.\footnote{%
Velvarští prý poslali vejce uvařená natvrdo, aby se cestou
nerozbila.} Podle jiné staviteli pomáhal sám ďábel. Barokní sochy
přibyly na zábradlí až v~letech 1683--1714; nejstarší z~nich je
socha Jana Nepomuckého. Mnohé originály se dnes chovají v~muzeu,
na mostě stojí kopie. Z~mostu vedou schody dolů na Kampu.

Po mostě kdysi jezdila koňka a na krátký čas i~elektrické
tramvaje; dnes patří most jen pěším. Velká povodeň roku 1890
strhla část mostu a oprava trvala dva roky.

\section{Novější stavby}

Ve dvacátém století přibyly mosty další; uveďme alespoň tři:
\begin{itemize}
  \item \emph{Čechův most} -- nejkratší pražský most přes řeku,
    zdobený sloupy se sochami;
  \item \emph{Mánesův most} -- spojuje Staré Město s~Malou Stranou
    poblíž Rudolfina;
  \item \emph{most Legií} -- překračuje Střelecký ostrov.
\end{itemize}

V~létě odjíždí mnoho Pražanů na chatu; taková chata u~vody má
ovšem i~stinné stránky. Při povodni roku 2002 stoupla hladina
Vltavy v~Praze o~několik metrů a voda z~řeky zaplavila Kampu
i~okolní ulice. Řeka městu slouží, ale také hrozí. Žádný jiný
pražský most však není tak známý jako ten Karlův, který šťastně
přečkal i~tuto velkou vodu. Procházka po něm za svítání je dnes
mezi fotografy módou.
"""

# The list as the author left it after editing the output of "zorven b":
# words not to be indexed deleted, index forms written after some words.
WORDLIST = """% List of words for ZORVEN
cesty   cesta
čas   
ďábel   
hradu   hrad
chata   
kámen   
mosty   most
oblouky   oblouk
pilíře   pilíř
pískovce   pískovec
povodeň   
řeky   řeka
schody   
sochy   socha
tramvaje   tramvaj
vejce   
% místní jména a osoby
Čechův   Čechův~most
Chrudimi   Chrudim
Juditin   Juditin~most
Karla   Karel~IV.
Karlův   Karlův~most
Mánesův   Mánesův~most
Parléř   Parléř,~Petr
Prahy   Praha
Praze   Praha
Vltavy   Vltava
% End of the list
"""


def encode(text, name):
    out = bytearray()
    line, col = 1, 0
    for ch in text:
        col += 1
        if ch == "\n":
            out.append(0x0A)
            line, col = line + 1, 0
        elif " " <= ch <= "~":
            out.append(ord(ch))
        elif ch in KAMENICKY:
            out.append(KAMENICKY[ch])
        else:
            sys.exit("%s:%d:%d: no Kamenicky code for %r (U+%04X)"
                     % (name, line, col, ch, ord(ch)))
    return bytes(out)


def decode(data):
    parts = []
    for b in data:
        if b < 0x80:
            parts.append(chr(b))
        elif b in DECODE:
            parts.append(DECODE[b])
        else:
            parts.append("\\x%02X" % b)
    return "".join(parts)


def main(argv):
    if len(argv) == 3 and argv[1] == "--show":
        with open(argv[2], "rb") as f:
            sys.stdout.write(decode(f.read()))
        return
    if len(argv) != 1:
        sys.exit(__doc__)
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "czech")
    os.makedirs(here, exist_ok=True)
    for name, text in (("kapitola.tex", CHAPTER), ("kniha.LW", WORDLIST)):
        data = encode(text, name)
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)
        print("wrote czech/%s (%d bytes)" % (name, len(data)))


if __name__ == "__main__":
    main(sys.argv)
