<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name></name>
    <message id="analysis.archives.summary">
        <source>Archives are the builds you made for distribution, with their debug symbols. Deleting an archive frees its space for good: that build can no longer be re-signed, exported or symbolicated.</source>
        <translation>Archive sind die Builds, die Sie zur Verteilung erstellt haben, samt ihren Debug-Symbolen. Ein gelöschtes Archiv gibt seinen Platz endgültig frei: Dieser Build kann dann nicht mehr neu signiert, exportiert oder symbolisiert werden.</translation>
    </message>
    <message id="analysis.simulators.summary">
        <source>Simulator devices hold the apps, data and settings of each simulated device. Deleting a device removes everything installed on it; the device can be created again in the development tools.</source>
        <translation>Simulatorgeräte enthalten die Apps, Daten und Einstellungen jedes simulierten Geräts. Wird ein Gerät gelöscht, ist alles darauf Installierte verloren; das Gerät kann in den Entwicklungswerkzeugen neu angelegt werden.</translation>
    </message>
    <message id="analysis.iOSDeviceSupport.summary">
        <source>Device support files are copied from every device and system version you have debugged on (iOS, watchOS, tvOS, macOS). Deleting them is safe: they are copied again, which takes a while, the next time that device is connected.</source>
        <translation>Gerätesupport-Dateien werden von jedem Gerät und jeder Systemversion kopiert, auf denen Sie getestet haben (iOS, watchOS, tvOS, macOS). Löschen ist unbedenklich: Beim nächsten Anschließen des Geräts werden sie erneut kopiert, was eine Weile dauert.</translation>
    </message>
    <message id="analysis.watchOSDeviceSupport.summary">
        <source>Watch device support files are copied from every watch and system version you have debugged on. Deleting them is safe: they are copied again, which takes a while, the next time that watch is connected.</source>
        <translation>Gerätesupport-Dateien für Uhren werden von jeder Uhr und jeder Systemversion kopiert, auf denen Sie getestet haben. Löschen ist unbedenklich: Beim nächsten Verbinden der Uhr werden sie erneut kopiert, was eine Weile dauert.</translation>
    </message>
    <message id="analysis.derivedData.summary">
        <source>Derived data holds the intermediate build products, indexes and logs of your projects. Deleting it is safe: it is rebuilt on the next build, which then takes longer.</source>
        <translation>Abgeleitete Daten enthalten Zwischenprodukte, Indizes und Protokolle der Builds Ihrer Projekte. Löschen ist unbedenklich: Sie werden beim nächsten Build neu erzeugt, der dann länger dauert.</translation>
    </message>
    <message id="analysis.previews.summary">
        <source>Preview devices are the simulated devices that render interface previews. Deleting them is safe: they are created again the next time a preview runs.</source>
        <translation>Vorschaugeräte sind die simulierten Geräte, auf denen Oberflächenvorschauen dargestellt werden. Löschen ist unbedenklich: Sie werden bei der nächsten Vorschau neu angelegt.</translation>
    </message>
    <message id="analysis.simulatorCaches.summary">
        <source>Simulator caches hold the shared libraries prepared for each simulator runtime. Deleting them is safe: they are rebuilt when a simulator next starts, which then takes longer.</source>
        <translation>Simulator-Caches enthalten die für jede Simulator-Laufzeit vorbereiteten gemeinsamen Bibliotheken. Löschen ist unbedenklich: Sie werden beim nächsten Start eines Simulators neu erzeugt, der dann länger dauert.</translation>
    </message>
    <message id="developer_auth_title">
        <source>Brushwick needs access to your developer folder.</source>
        <translation>Brushwick braucht Zugriff auf Ihren Entwicklerordner.</translation>
    </message>
    <message id="developer_auth_tip">
        <source>Choose the folder “Developer” inside the folder “Library” of your home folder, then confirm. Brushwick only reads it, and moves items to the Trash only when you ask.</source>
        <translation>Wählen Sie den Ordner „Developer“ im Ordner „Library“ Ihres Benutzerordners und bestätigen Sie. Brushwick liest ihn nur und legt Objekte nur auf Ihren Wunsch in den Papierkorb.</translation>
    </message>
    <message id="sidebar.welcome">
        <source>Welcome</source>
        <translation>Willkommen</translation>
    </message>
    <message id="Brushwick">
        <source>Brushwick</source>
        <translation>Brushwick</translation>
    </message>
    <message id="welcome.need_authorize">
        <source>Brushwick measures what the development tools keep in your developer folder. The first time, you will be asked to choose that folder so that Brushwick may read it.</source>
        <translation>Brushwick misst, was die Entwicklungswerkzeuge in Ihrem Entwicklerordner ablegen. Beim ersten Mal werden Sie gebeten, diesen Ordner auszuwählen, damit Brushwick ihn lesen darf.</translation>
    </message>
    <message id="welcome.button_analyze">
        <source>Analyze</source>
        <translation>Analysieren</translation>
    </message>
    <message id="welcome.button_analyze_again">
        <source>Analyze Again</source>
        <translation>Erneut analysieren</translation>
    </message>
    <message id="Selected %@">
        <source>Selected: %1</source>
        <translation>Ausgewählt: %1</translation>
    </message>
    <message id="welcome.button_change_location">
        <source>Change Location</source>
        <translation>Ort ändern</translation>
    </message>
    <message id="Error">
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message id="xcode_not_found_title">
        <source>This is not a developer folder</source>
        <translation>Das ist kein Entwicklerordner</translation>
    </message>
    <message id="xcode_not_found_body">
        <source>The chosen folder holds no folder “Xcode”. Choose the folder “Developer” inside the folder “Library” of your home folder.</source>
        <translation>Der gewählte Ordner enthält keinen Ordner „Xcode“. Wählen Sie den Ordner „Developer“ im Ordner „Library“ Ihres Benutzerordners.</translation>
    </message>
    <message id="error.list_folder">
        <source>The folder “%1” couldn’t be opened: %2.</source>
        <translation>Der Ordner „%1“ konnte nicht geöffnet werden: %2.</translation>
    </message>
    <message id="error.read_attributes">
        <source>The attributes of “%1” couldn’t be read: %2.</source>
        <translation>Die Attribute von „%1“ konnten nicht gelesen werden: %2.</translation>
    </message>
    <message id="error.access">
        <source>The item “%1” couldn’t be accessed: %2.</source>
        <translation>Auf das Objekt „%1“ konnte nicht zugegriffen werden: %2.</translation>
    </message>
    <message id="error.reason.not_found">
        <source>No such file or directory</source>
        <translation>Datei oder Ordner nicht vorhanden</translation>
    </message>
    <message id="error.reason.permission_denied">
        <source>Permission denied</source>
        <translation>Keine Berechtigung</translation>
    </message>
    <message id="error.reason.not_permitted">
        <source>Operation not permitted</source>
        <translation>Vorgang nicht zulässig</translation>
    </message>
    <message id="error.reason.not_a_folder">
        <source>Not a directory</source>
        <translation>Ist kein Ordner</translation>
    </message>
    <message id="error.reason.is_a_folder">
        <source>Is a directory</source>
        <translation>Ist ein Ordner</translation>
    </message>
    <message id="error.reason.too_many_links">
        <source>Too many levels of symbolic links</source>
        <translation>Zu viele Ebenen symbolischer Links</translation>
    </message>
    <message id="error.reason.name_too_long">
        <source>File name too long</source>
        <translation>Dateiname zu lang</translation>
    </message>
    <message id="error.reason.io_error">
        <source>Input/output error</source>
        <translation>Ein-/Ausgabefehler</translation>
    </message>
    <message id="error.reason.no_space">
        <source>No space left on device</source>
        <translation>Kein Platz mehr auf dem Gerät</translation>
    </message>
    <message id="error.reason.quota_exceeded">
        <source>Disk quota exceeded</source>
        <translation>Speicherkontingent überschritten</translation>
    </message>
    <message id="error.reason.read_only">
        <source>Read-only file system</source>
        <translation>Schreibgeschütztes Dateisystem</translation>
    </message>
    <message id="error.reason.too_many_open_files">
        <source>Too many open files</source>
        <translation>Zu viele offene Dateien</translation>
    </message>
    <message id="error.reason.too_many_open_files_in_system">
        <source>Too many open files in system</source>
        <translation>Zu viele offene Dateien im System</translation>
    </message>
    <message id="error.reason.out_of_memory">
        <source>Cannot allocate memory</source>
        <translation>Nicht genügend Arbeitsspeicher</translation>
    </message>
    <message id="error.reason.busy">
        <source>Device or resource busy</source>
        <translation>Gerät oder Ressource belegt</translation>
    </message>
    <message id="error.reason.exists">
        <source>File exists</source>
        <translation>Datei ist bereits vorhanden</translation>
    </message>
    <message id="error.reason.not_empty">
        <source>Directory not empty</source>
        <translation>Ordner ist nicht leer</translation>
    </message>
    <message id="error.reason.cross_device">
        <source>Invalid cross-device link</source>
        <translation>Verschieben zwischen Dateisystemen nicht möglich</translation>
    </message>
    <message id="error.reason.no_device">
        <source>No such device</source>
        <translation>Gerät nicht vorhanden</translation>
    </message>
    <message id="error.reason.no_device_or_address">
        <source>No such device or address</source>
        <translation>Gerät oder Adresse nicht vorhanden</translation>
    </message>
    <message id="error.reason.stale">
        <source>Stale file handle</source>
        <translation>Veralteter Dateiverweis</translation>
    </message>
    <message id="error.reason.overflow">
        <source>Value too large for defined data type</source>
        <translation>Wert zu groß für den Datentyp</translation>
    </message>
    <message id="error.reason.invalid_argument">
        <source>Invalid argument</source>
        <translation>Ungültiges Argument</translation>
    </message>
    <message id="error.reason.bad_descriptor">
        <source>Bad file descriptor</source>
        <translation>Ungültiger Dateideskriptor</translation>
    </message>
    <message id="error.reason.not_supported">
        <source>Operation not supported</source>
        <translation>Vorgang nicht unterstützt</translation>
    </message>
    <message id="settings.damaged_title">
        <source>Your settings could not be read</source>
        <translation>Ihre Einstellungen konnten nicht gelesen werden</translation>
    </message>
    <message id="settings.damaged_body">
        <source>The settings file “%1” is damaged or cannot be read. Brushwick leaves it as it is, so your choices (the developer folder, the window’s place) will not be kept until the file is repaired or removed.</source>
        <translation>Die Einstellungsdatei „%1“ ist beschädigt oder kann nicht gelesen werden. Brushwick lässt sie unverändert; Ihre Auswahl (der Entwicklerordner, die Position des Fensters) wird daher erst wieder gespeichert, wenn die Datei repariert oder entfernt ist.</translation>
    </message>
    <message id="results.button_reveal">
        <source>Show in Folder</source>
        <translation>Im Ordner zeigen</translation>
    </message>
    <message id="results.button_trash">
        <source>Move to Trash</source>
        <translation>In den Papierkorb legen</translation>
    </message>
    <message id="bookmark.unusable">
        <source>The stored bookmark cannot be used: %1.</source>
        <translation>Das gespeicherte Lesezeichen kann nicht verwendet werden: %1.</translation>
    </message>
    <message id="bookmark.not_a_bookmark">
        <source>it is not a bookmark</source>
        <translation>es ist kein Lesezeichen</translation>
    </message>
    <message id="bookmark.other_version">
        <source>it was made by another version of Brushwick</source>
        <translation>es wurde von einer anderen Version von Brushwick angelegt</translation>
    </message>
    <message id="bookmark.incomplete">
        <source>it is incomplete</source>
        <translation>es ist unvollständig</translation>
    </message>
    <message id="bookmark.folder_gone">
        <source>The folder “%1” no longer exists.</source>
        <translation>Der Ordner „%1“ existiert nicht mehr.</translation>
    </message>
    <message id="bookmark.folder_unreachable">
        <source>The folder “%1” cannot be reached: %2.</source>
        <translation>Der Ordner „%1“ ist nicht erreichbar: %2.</translation>
    </message>
    <message id="undo.moved">
        <source>Moved “%1” to the Trash</source>
        <translation>„%1“ in den Papierkorb gelegt</translation>
    </message>
    <message id="undo.button">
        <source>Undo</source>
        <translation>Widerrufen</translation>
    </message>
    <message id="undo.put_back">
        <source>Put “%1” back</source>
        <translation>„%1“ zurückgelegt</translation>
    </message>
    <message id="undo.taken">
        <source>“%1” couldn’t be put back: something else is at its place now.</source>
        <translation>„%1“ konnte nicht zurückgelegt werden: An seinem Platz liegt jetzt etwas anderes.</translation>
    </message>
    <message id="undo.gone">
        <source>“%1” couldn’t be put back: it is no longer in the Trash.</source>
        <translation>„%1“ konnte nicht zurückgelegt werden: Es liegt nicht mehr im Papierkorb.</translation>
    </message>
    <message id="undo.unreachable">
        <source>“%1” couldn’t be put back: the volume it is on cannot be reached now.</source>
        <translation>„%1“ konnte nicht zurückgelegt werden: Das Volume, auf dem es liegt, ist gerade nicht erreichbar.</translation>
    </message>
    <message id="undo.failed">
        <source>“%1” couldn’t be put back. Nothing was changed.</source>
        <translation>„%1“ konnte nicht zurückgelegt werden. Nichts wurde verändert.</translation>
    </message>
    <message id="results.button_trash_named">
        <source>Move “%1” to the Trash</source>
        <translation>„%1“ in den Papierkorb legen</translation>
    </message>
    <message id="results.button_reveal_named">
        <source>Show “%1” in Folder</source>
        <translation>„%1“ im Ordner zeigen</translation>
    </message>
    <message id="sidebar.accessible_name">
        <source>Categories</source>
        <translation>Kategorien</translation>
    </message>
    <message id="welcome.progress_name">
        <source>Analysis progress</source>
        <translation>Fortschritt der Analyse</translation>
    </message>
    <message id="welcome.analysis_started">
        <source>Analysis started</source>
        <translation>Analyse gestartet</translation>
    </message>
    <message id="welcome.analysis_finished">
        <source>Analysis finished, %1 in total</source>
        <translation>Analyse beendet, insgesamt %1</translation>
    </message>
    <message id="cleanup.button">
        <source>Clean Up…</source>
        <translation>Aufräumen…</translation>
    </message>
    <message id="cleanup.button_all.name">
        <source>Clean up all categories</source>
        <translation>Alle Kategorien aufräumen</translation>
    </message>
    <message id="cleanup.title">
        <source>Clean Up</source>
        <translation>Aufräumen</translation>
    </message>
    <message id="cleanup.rule.stale">
        <source>Only stale build folders</source>
        <translation>Nur verwaiste Build-Ordner</translation>
    </message>
    <message id="cleanup.rule.older">
        <source>Older than</source>
        <translation>Älter als</translation>
    </message>
    <message id="cleanup.rule.older.unit">
        <source>days</source>
        <translation>Tage</translation>
    </message>
    <message id="cleanup.rule.older.name">
        <source>Older than, in days</source>
        <translation>Älter als, in Tagen</translation>
    </message>
    <message id="cleanup.rule.larger">
        <source>Larger than</source>
        <translation>Größer als</translation>
    </message>
    <message id="cleanup.rule.larger.name">
        <source>Larger than, amount</source>
        <translation>Größer als, Menge</translation>
    </message>
    <message id="cleanup.rule.larger.unit_name">
        <source>Size unit</source>
        <translation>Größeneinheit</translation>
    </message>
    <message id="cleanup.unit.mb">
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message id="cleanup.unit.gb">
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message id="cleanup.rule.newest">
        <source>Keep the newest</source>
        <translation>Die neuesten</translation>
    </message>
    <message id="cleanup.rule.newest.unit">
        <source>in each group</source>
        <translation>jeder Gruppe behalten</translation>
    </message>
    <message id="cleanup.rule.newest.name">
        <source>Keep the newest, count</source>
        <translation>Die neuesten behalten, Anzahl</translation>
    </message>
    <message id="cleanup.items.name">
        <source>Items</source>
        <translation>Objekte</translation>
    </message>
    <message id="cleanup.column.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="cleanup.column.size">
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message id="cleanup.column.date">
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message id="cleanup.column.group">
        <source>Group</source>
        <translation>Gruppe</translation>
    </message>
    <message id="cleanup.column.pin">
        <source>Pin</source>
        <translation>Angeheftet</translation>
    </message>
    <message id="cleanup.column.note">
        <source>Note</source>
        <translation>Hinweis</translation>
    </message>
    <message id="cleanup.row.name">
        <source>Move “%1” to the Trash</source>
        <translation>„%1“ in den Papierkorb legen</translation>
    </message>
    <message id="cleanup.row.pin">
        <source>Pin “%1”</source>
        <translation>„%1“ anheften</translation>
    </message>
    <message id="cleanup.row.pinned">
        <source>Pinned</source>
        <translation>Angeheftet</translation>
    </message>
    <message id="cleanup.row.unmovable">
        <source>Can’t be moved: it could not be looked at</source>
        <translation>Kann nicht verschoben werden: Es konnte nicht untersucht werden</translation>
    </message>
    <message id="cleanup.row.stale">
        <source>Stale: “%1” no longer exists</source>
        <translation>Verwaist: „%1“ existiert nicht mehr</translation>
    </message>
    <message id="cleanup.button_pin">
        <source>Pin</source>
        <translation>Anheften</translation>
    </message>
    <message id="cleanup.button_unpin">
        <source>Unpin</source>
        <translation>Lösen</translation>
    </message>
    <message id="cleanup.pin_failed">
        <source>The pin couldn’t be stored: %1</source>
        <translation>Die Anheftung konnte nicht gespeichert werden: %1</translation>
    </message>
    <message id="cleanup.summary.none">
        <source>No items selected</source>
        <translation>Keine Objekte ausgewählt</translation>
    </message>
    <message id="cleanup.summary" numerus="yes">
        <source>%n items, %1 will be moved to the Trash</source>
        <translation>
            <numerusform>%n Objekt, %1 wird in den Papierkorb gelegt</numerusform>
            <numerusform>%n Objekte, %1 werden in den Papierkorb gelegt</numerusform>
        </translation>
    </message>
    <message id="cleanup.summary.at_least" numerus="yes">
        <source>%n items, at least %1 will be moved to the Trash</source>
        <translation>
            <numerusform>%n Objekt, mindestens %1 wird in den Papierkorb gelegt</numerusform>
            <numerusform>%n Objekte, mindestens %1 werden in den Papierkorb gelegt</numerusform>
        </translation>
    </message>
    <message id="cleanup.progress.name">
        <source>Moving to the Trash</source>
        <translation>In den Papierkorb legen</translation>
    </message>
    <message id="cleanup.progress">
        <source>Moving %v of %m items</source>
        <translation>%v von %m Objekten werden verschoben</translation>
    </message>
    <message id="cleanup.result.problems.name">
        <source>Items not moved</source>
        <translation>Nicht verschobene Objekte</translation>
    </message>
    <message id="cleanup.button_move">
        <source>Move to Trash</source>
        <translation>In den Papierkorb legen</translation>
    </message>
    <message id="cleanup.button_cancel">
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message id="cleanup.button_stop">
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message id="cleanup.button_done">
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message id="cleanup.skipped.gone">
        <source>it is gone</source>
        <translation>es ist nicht mehr da</translation>
    </message>
    <message id="cleanup.skipped.replaced">
        <source>it was replaced since it was analysed</source>
        <translation>es wurde seit der Analyse ersetzt</translation>
    </message>
    <message id="cleanup.skipped.changed">
        <source>it changed since it was analysed</source>
        <translation>es hat sich seit der Analyse verändert</translation>
    </message>
    <message id="cleanup.result.moved" numerus="yes">
        <source>Moved %n items (%1) to the Trash.</source>
        <translation>
            <numerusform>%n Objekt (%1) in den Papierkorb gelegt.</numerusform>
            <numerusform>%n Objekte (%1) in den Papierkorb gelegt.</numerusform>
        </translation>
    </message>
    <message id="cleanup.result.space">
        <source>The space comes back once the Trash is emptied.</source>
        <translation>Der Platz wird frei, sobald der Papierkorb geleert wird.</translation>
    </message>
    <message id="cleanup.result.none">
        <source>Nothing was moved to the Trash.</source>
        <translation>Nichts wurde in den Papierkorb gelegt.</translation>
    </message>
    <message id="cleanup.result.problems_count" numerus="yes">
        <source>%n items could not be moved; the list shows why.</source>
        <translation>
            <numerusform>%n Objekt konnte nicht in den Papierkorb gelegt werden; die Liste zeigt, warum.</numerusform>
            <numerusform>%n Objekte konnten nicht in den Papierkorb gelegt werden; die Liste zeigt, warum.</numerusform>
        </translation>
    </message>
    <message id="cleanup.result.not_tried" numerus="yes">
        <source>Stopped: %n items were left as they were.</source>
        <translation>
            <numerusform>Angehalten: %n Objekt blieb unverändert.</numerusform>
            <numerusform>Angehalten: %n Objekte blieben unverändert.</numerusform>
        </translation>
    </message>
    <message id="cleanup.result.skipped">
        <source>“%1” skipped: %2</source>
        <translation>„%1“ übersprungen: %2</translation>
    </message>
    <message id="cleanup.result.failed">
        <source>“%1” failed: %2</source>
        <translation>„%1“ fehlgeschlagen: %2</translation>
    </message>
    <message id="undo.moved_from">
        <source>Moved “%1” from %2 to the Trash</source>
        <translation>„%1“ aus %2 in den Papierkorb gelegt</translation>
    </message>
    <message id="undo.moved_many" numerus="yes">
        <source>Moved %n items (%1) from %2 to the Trash</source>
        <translation>
            <numerusform>%n Objekt (%1) aus %2 in den Papierkorb gelegt</numerusform>
            <numerusform>%n Objekte (%1) aus %2 in den Papierkorb gelegt</numerusform>
        </translation>
    </message>
    <message id="undo.categories" numerus="yes">
        <source>%n categories</source>
        <translation>
            <numerusform>%n Kategorie</numerusform>
            <numerusform>%n Kategorien</numerusform>
        </translation>
    </message>
    <message id="undo.put_back_in">
        <source>Put “%1” back in %2</source>
        <translation>„%1“ in %2 zurückgelegt</translation>
    </message>
    <message id="undo.put_back_many" numerus="yes">
        <source>Put %n items back in %1</source>
        <translation>
            <numerusform>%n Objekt in %1 zurückgelegt</numerusform>
            <numerusform>%n Objekte in %1 zurückgelegt</numerusform>
        </translation>
    </message>
    <message id="undo.put_back_some" numerus="yes">
        <source>Put back %1 of %n items in %2; “%3” couldn’t come back: %4</source>
        <translation>
            <numerusform>%1 von %n Objekt in %2 zurückgelegt; „%3“ konnte nicht zurück: %4</numerusform>
            <numerusform>%1 von %n Objekten in %2 zurückgelegt; „%3“ konnte nicht zurück: %4</numerusform>
        </translation>
    </message>
    <message id="undo.reason.taken">
        <source>something else is at its place now</source>
        <translation>An seinem Platz liegt jetzt etwas anderes</translation>
    </message>
    <message id="undo.reason.gone">
        <source>it is no longer in the Trash</source>
        <translation>Es liegt nicht mehr im Papierkorb</translation>
    </message>
    <message id="undo.reason.unreachable">
        <source>the volume it is on cannot be reached now</source>
        <translation>Das Volume, auf dem es liegt, ist gerade nicht erreichbar</translation>
    </message>
    <message id="undo.reason.failed">
        <source>it could not be put back; nothing was changed</source>
        <translation>Es konnte nicht zurückgelegt werden; nichts wurde verändert</translation>
    </message>
    <message id="undo.details">
        <source>Details…</source>
        <translation>Details…</translation>
    </message>
    <message id="undo.details.title">
        <source>Items that couldn’t come back</source>
        <translation>Objekte, die nicht zurückkommen konnten</translation>
    </message>
    <message id="undo.details.line">
        <source>“%1”: %2</source>
        <translation>„%1“: %2</translation>
    </message>
</context>
</TS>
