#include "codetablevalues.h"

const std::array<QString, GeschaeftsvorfallAnzahl> CQVX_Aufgabe_Geschaeftsvorfall_2_String = {
    QStringLiteral("Ohne Geschäftsvorfall"),
    QStringLiteral("Filialumlagerung"),
    QStringLiteral("Rücksendung Zentrallager"),
    QStringLiteral("Kundenbestellung"),
    QStringLiteral("Reservierung"),
    QStringLiteral("Handlager"),
    QStringLiteral("Lieferantenretoure"),
    QStringLiteral("Inventurdifferenz"),
    QStringLiteral("Abschrift"),
};

const std::array<QString, GeschaeftsvorfallAnzahl> CQVX_Aufgabe_Geschaeftsvorfall_2_Kuerzel = {
    QStringLiteral("OHNE"),     QStringLiteral("FILUML"),  QStringLiteral("RUECKZL"),
    QStringLiteral("KUNDBEST"), QStringLiteral("RESERV"),  QStringLiteral("HANDLAG"),
    QStringLiteral("LIEFRET"),  QStringLiteral("INVDIFF"), QStringLiteral("ABSCHR"),
};

const std::array<QString, HerkunftAnzahl> CQVX_Herkunftskennzeichen_2_string = {
    QStringLiteral("Ohne Herkunft"),
    QStringLiteral("Kasse"),
    QStringLiteral("Wareneingang"),
    QStringLiteral("Warenausgang"),
    QStringLiteral("Inventur"),
    QStringLiteral("Umlagerung"),
    QStringLiteral("Bestellvorschlag"),
    QStringLiteral("Zentrale"),
    QStringLiteral("Lieferant"),
    QStringLiteral("Retoure"),
    QStringLiteral("Reklamation"),
    QStringLiteral("Kundenauftrag"),
    QStringLiteral("Webshop"),
    QStringLiteral("Versand"),
    QStringLiteral("Abholung"),
    QStringLiteral("Lager"),
    QStringLiteral("Nachlieferung"),
    QStringLiteral("Sonderbestellung"),
    QStringLiteral("Aktion"),
    QStringLiteral("Saisonware"),
    QStringLiteral("Restposten"),
    QStringLiteral("Preisänderung"),
    QStringLiteral("Etikettierung"),
    QStringLiteral("Qualitätsprüfung"),
    QStringLiteral("Rückruf"),
    QStringLiteral("Verfall"),
    QStringLiteral("Bruch"),
    QStringLiteral("Diebstahl"),
    QStringLiteral("Schwund"),
    QStringLiteral("Muster"),
    QStringLiteral("Ausstellung"),
    QStringLiteral("Dekoration"),
    QStringLiteral("Eigenbedarf"),
    QStringLiteral("Spende"),
    QStringLiteral("Gutschein"),
    QStringLiteral("Tausch"),
    QStringLiteral("Reparatur"),
    QStringLiteral("Garantie"),
    QStringLiteral("Kulanz"),
    QStringLiteral("Mietware"),
    QStringLiteral("Leihware"),
    QStringLiteral("Kommission"),
    QStringLiteral("Streckengeschäft"),
    QStringLiteral("Direktlieferung"),
    QStringLiteral("Fremdlager"),
    QStringLiteral("Außenlager"),
    QStringLiteral("Filialbestellung"),
    QStringLiteral("Nachbestellung"),
    QStringLiteral("Bestandskorrektur"),
    QStringLiteral("Systemkorrektur"),
    QStringLiteral("Rechnungskontrolle"),
    QStringLiteral("Archiv"),
    QStringLiteral("Telefonbestellung"),
    QStringLiteral("Katalogbestellung"),
};

// All distinct; "O" is the origin 11 (Kundenauftrag), the default of the notice.
const std::array<QChar, HerkunftAnzahl> CQVX_Herkunftskennzeichenerw_2_Char = {
    u'-', u'K', u'W', u'A', u'I', u'U', u'B', u'Z', u'L', u'R', u'M', u'O', u'S', u'V',
    u'H', u'G', u'N', u'D', u'T', u'X', u'P', u'E', u'Q', u'C', u'F', u'Y', u'J', u'1',
    u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u'0', u'a', u'b', u'c', u'd', u'e',
    u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o', u'p', u'q',
};

int geschaeftsvorfallAusTabelle(const QString &kuerzel)
{
    for (int id = 0; id < GeschaeftsvorfallAnzahl; ++id)
        if (CQVX_Aufgabe_Geschaeftsvorfall_2_Kuerzel[id] == kuerzel)
            return id;
    return UnbekannterCode;
}

int herkunftAusTabelle(QChar zeichen)
{
    for (int id = 0; id < HerkunftAnzahl; ++id)
        if (CQVX_Herkunftskennzeichenerw_2_Char[id] == zeichen)
            return id;
    return UnbekannterCode;
}
