<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="analysis.archives.summary">
        <source>Archives are the builds you made for distribution, with their debug symbols. Deleting an archive frees its space for good: that build can no longer be re-signed, exported or symbolicated.</source>
        <translation>Archives are the builds you made for distribution, with their debug symbols. Deleting an archive frees its space for good: that build can no longer be re-signed, exported or symbolicated.</translation>
    </message>
    <message id="analysis.simulators.summary">
        <source>Simulator devices hold the apps, data and settings of each simulated device. Deleting a device removes everything installed on it; the device can be created again in the development tools.</source>
        <translation>Simulator devices hold the apps, data and settings of each simulated device. Deleting a device removes everything installed on it; the device can be created again in the development tools.</translation>
    </message>
    <message id="analysis.iOSDeviceSupport.summary">
        <source>Device support files are copied from every device and system version you have debugged on (iOS, watchOS, tvOS, macOS). Deleting them is safe: they are copied again, which takes a while, the next time that device is connected.</source>
        <translation>Device support files are copied from every device and system version you have debugged on (iOS, watchOS, tvOS, macOS). Deleting them is safe: they are copied again, which takes a while, the next time that device is connected.</translation>
    </message>
    <message id="analysis.watchOSDeviceSupport.summary">
        <source>Watch device support files are copied from every watch and system version you have debugged on. Deleting them is safe: they are copied again, which takes a while, the next time that watch is connected.</source>
        <translation>Watch device support files are copied from every watch and system version you have debugged on. Deleting them is safe: they are copied again, which takes a while, the next time that watch is connected.</translation>
    </message>
    <message id="analysis.derivedData.summary">
        <source>Derived data holds the intermediate build products, indexes and logs of your projects. Deleting it is safe: it is rebuilt on the next build, which then takes longer.</source>
        <translation>Derived data holds the intermediate build products, indexes and logs of your projects. Deleting it is safe: it is rebuilt on the next build, which then takes longer.</translation>
    </message>
    <message id="analysis.previews.summary">
        <source>Preview devices are the simulated devices that render interface previews. Deleting them is safe: they are created again the next time a preview runs.</source>
        <translation>Preview devices are the simulated devices that render interface previews. Deleting them is safe: they are created again the next time a preview runs.</translation>
    </message>
    <message id="analysis.simulatorCaches.summary">
        <source>Simulator caches hold the shared libraries prepared for each simulator runtime. Deleting them is safe: they are rebuilt when a simulator next starts, which then takes longer.</source>
        <translation>Simulator caches hold the shared libraries prepared for each simulator runtime. Deleting them is safe: they are rebuilt when a simulator next starts, which then takes longer.</translation>
    </message>
    <message id="developer_auth_title">
        <source>Brushwick needs access to your developer folder.</source>
        <translation>Brushwick needs access to your developer folder.</translation>
    </message>
    <message id="developer_auth_tip">
        <source>Choose the folder “Developer” inside the folder “Library” of your home folder, then confirm. Brushwick only reads it, and moves items to the Trash only when you ask.</source>
        <translation>Choose the folder “Developer” inside the folder “Library” of your home folder, then confirm. Brushwick only reads it, and moves items to the Trash only when you ask.</translation>
    </message>
    <message id="sidebar.welcome">
        <source>Welcome</source>
        <translation>Welcome</translation>
    </message>
    <message id="Brushwick">
        <source>Brushwick</source>
        <translation>Brushwick</translation>
    </message>
    <message id="welcome.need_authorize">
        <source>Brushwick measures what the development tools keep in your developer folder. The first time, you will be asked to choose that folder so that Brushwick may read it.</source>
        <translation>Brushwick measures what the development tools keep in your developer folder. The first time, you will be asked to choose that folder so that Brushwick may read it.</translation>
    </message>
    <message id="welcome.button_analyze">
        <source>Analyze</source>
        <translation>Analyze</translation>
    </message>
    <message id="welcome.button_analyze_again">
        <source>Analyze Again</source>
        <translation>Analyze Again</translation>
    </message>
    <message id="Selected %@">
        <source>Selected: %1</source>
        <translation>Selected: %1</translation>
    </message>
    <message id="welcome.button_change_location">
        <source>Change Location</source>
        <translation>Change Location</translation>
    </message>
    <message id="Error">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="xcode_not_found_title">
        <source>This is not a developer folder</source>
        <translation>This is not a developer folder</translation>
    </message>
    <message id="xcode_not_found_body">
        <source>The chosen folder holds no folder “Xcode”. Choose the folder “Developer” inside the folder “Library” of your home folder.</source>
        <translation>The chosen folder holds no folder “Xcode”. Choose the folder “Developer” inside the folder “Library” of your home folder.</translation>
    </message>
    <message id="error.list_folder">
        <source>The folder “%1” couldn’t be opened: %2.</source>
        <translation>The folder “%1” couldn’t be opened: %2.</translation>
    </message>
    <message id="error.read_attributes">
        <source>The attributes of “%1” couldn’t be read: %2.</source>
        <translation>The attributes of “%1” couldn’t be read: %2.</translation>
    </message>
    <message id="error.access">
        <source>The item “%1” couldn’t be accessed: %2.</source>
        <translation>The item “%1” couldn’t be accessed: %2.</translation>
    </message>
    <message id="error.reason.not_found">
        <source>No such file or directory</source>
        <translation>No such file or directory</translation>
    </message>
    <message id="error.reason.permission_denied">
        <source>Permission denied</source>
        <translation>Permission denied</translation>
    </message>
    <message id="error.reason.not_permitted">
        <source>Operation not permitted</source>
        <translation>Operation not permitted</translation>
    </message>
    <message id="error.reason.not_a_folder">
        <source>Not a directory</source>
        <translation>Not a directory</translation>
    </message>
    <message id="error.reason.is_a_folder">
        <source>Is a directory</source>
        <translation>Is a directory</translation>
    </message>
    <message id="error.reason.too_many_links">
        <source>Too many levels of symbolic links</source>
        <translation>Too many levels of symbolic links</translation>
    </message>
    <message id="error.reason.name_too_long">
        <source>File name too long</source>
        <translation>File name too long</translation>
    </message>
    <message id="error.reason.io_error">
        <source>Input/output error</source>
        <translation>Input/output error</translation>
    </message>
    <message id="error.reason.no_space">
        <source>No space left on device</source>
        <translation>No space left on device</translation>
    </message>
    <message id="error.reason.quota_exceeded">
        <source>Disk quota exceeded</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message id="error.reason.read_only">
        <source>Read-only file system</source>
        <translation>Read-only file system</translation>
    </message>
    <message id="error.reason.too_many_open_files">
        <source>Too many open files</source>
        <translation>Too many open files</translation>
    </message>
    <message id="error.reason.too_many_open_files_in_system">
        <source>Too many open files in system</source>
        <translation>Too many open files in system</translation>
    </message>
    <message id="error.reason.out_of_memory">
        <source>Cannot allocate memory</source>
        <translation>Cannot allocate memory</translation>
    </message>
    <message id="error.reason.busy">
        <source>Device or resource busy</source>
        <translation>Device or resource busy</translation>
    </message>
    <message id="error.reason.exists">
        <source>File exists</source>
        <translation>File exists</translation>
    </message>
    <message id="error.reason.not_empty">
        <source>Directory not empty</source>
        <translation>Directory not empty</translation>
    </message>
    <message id="error.reason.cross_device">
        <source>Invalid cross-device link</source>
        <translation>Invalid cross-device link</translation>
    </message>
    <message id="error.reason.no_device">
        <source>No such device</source>
        <translation>No such device</translation>
    </message>
    <message id="error.reason.no_device_or_address">
        <source>No such device or address</source>
        <translation>No such device or address</translation>
    </message>
    <message id="error.reason.stale">
        <source>Stale file handle</source>
        <translation>Stale file handle</translation>
    </message>
    <message id="error.reason.overflow">
        <source>Value too large for defined data type</source>
        <translation>Value too large for defined data type</translation>
    </message>
    <message id="error.reason.invalid_argument">
        <source>Invalid argument</source>
        <translation>Invalid argument</translation>
    </message>
    <message id="error.reason.bad_descriptor">
        <source>Bad file descriptor</source>
        <translation>Bad file descriptor</translation>
    </message>
    <message id="error.reason.not_supported">
        <source>Operation not supported</source>
        <translation>Operation not supported</translation>
    </message>
    <message id="settings.damaged_title">
        <source>Your settings could not be read</source>
        <translation>Your settings could not be read</translation>
    </message>
    <message id="settings.damaged_body">
        <source>The settings file “%1” is damaged or cannot be read. Brushwick leaves it as it is, so your choices (the developer folder, the window’s place) will not be kept until the file is repaired or removed.</source>
        <translation>The settings file “%1” is damaged or cannot be read. Brushwick leaves it as it is, so your choices (the developer folder, the window’s place) will not be kept until the file is repaired or removed.</translation>
    </message>
    <message id="results.button_reveal">
        <source>Show in Folder</source>
        <translation>Show in Folder</translation>
    </message>
    <message id="results.button_trash">
        <source>Move to Trash</source>
        <translation>Move to Trash</translation>
    </message>
    <message id="bookmark.unusable">
        <source>The stored bookmark cannot be used: %1.</source>
        <translation>The stored bookmark cannot be used: %1.</translation>
    </message>
    <message id="bookmark.not_a_bookmark">
        <source>it is not a bookmark</source>
        <translation>it is not a bookmark</translation>
    </message>
    <message id="bookmark.other_version">
        <source>it was made by another version of Brushwick</source>
        <translation>it was made by another version of Brushwick</translation>
    </message>
    <message id="bookmark.incomplete">
        <source>it is incomplete</source>
        <translation>it is incomplete</translation>
    </message>
    <message id="bookmark.folder_gone">
        <source>The folder “%1” no longer exists.</source>
        <translation>The folder “%1” no longer exists.</translation>
    </message>
    <message id="bookmark.folder_unreachable">
        <source>The folder “%1” cannot be reached: %2.</source>
        <translation>The folder “%1” cannot be reached: %2.</translation>
    </message>
    <message id="undo.moved">
        <source>Moved “%1” to the Trash</source>
        <translation>Moved “%1” to the Trash</translation>
    </message>
    <message id="undo.button">
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message id="undo.put_back">
        <source>Put “%1” back</source>
        <translation>Put “%1” back</translation>
    </message>
    <message id="undo.taken">
        <source>“%1” couldn’t be put back: something else is at its place now.</source>
        <translation>“%1” couldn’t be put back: something else is at its place now.</translation>
    </message>
    <message id="undo.gone">
        <source>“%1” couldn’t be put back: it is no longer in the Trash.</source>
        <translation>“%1” couldn’t be put back: it is no longer in the Trash.</translation>
    </message>
    <message id="undo.unreachable">
        <source>“%1” couldn’t be put back: the volume it is on cannot be reached now.</source>
        <translation>“%1” couldn’t be put back: the volume it is on cannot be reached now.</translation>
    </message>
    <message id="undo.failed">
        <source>“%1” couldn’t be put back. Nothing was changed.</source>
        <translation>“%1” couldn’t be put back. Nothing was changed.</translation>
    </message>
    <message id="results.button_trash_named">
        <source>Move “%1” to the Trash</source>
        <translation>Move “%1” to the Trash</translation>
    </message>
    <message id="results.button_reveal_named">
        <source>Show “%1” in Folder</source>
        <translation>Show “%1” in Folder</translation>
    </message>
    <message id="sidebar.accessible_name">
        <source>Categories</source>
        <translation>Categories</translation>
    </message>
    <message id="welcome.progress_name">
        <source>Analysis progress</source>
        <translation>Analysis progress</translation>
    </message>
    <message id="welcome.analysis_started">
        <source>Analysis started</source>
        <translation>Analysis started</translation>
    </message>
    <message id="welcome.analysis_finished">
        <source>Analysis finished, %1 in total</source>
        <translation>Analysis finished, %1 in total</translation>
    </message>
    <message id="cleanup.button">
        <source>Clean Up…</source>
        <translation>Clean Up…</translation>
    </message>
    <message id="cleanup.button_all.name">
        <source>Clean up all categories</source>
        <translation>Clean up all categories</translation>
    </message>
    <message id="cleanup.title">
        <source>Clean Up</source>
        <translation>Clean Up</translation>
    </message>
    <message id="cleanup.rule.stale">
        <source>Only stale build folders</source>
        <translation>Only stale build folders</translation>
    </message>
    <message id="cleanup.rule.older">
        <source>Older than</source>
        <translation>Older than</translation>
    </message>
    <message id="cleanup.rule.older.unit">
        <source>days</source>
        <translation>days</translation>
    </message>
    <message id="cleanup.rule.older.name">
        <source>Older than, in days</source>
        <translation>Older than, in days</translation>
    </message>
    <message id="cleanup.rule.larger">
        <source>Larger than</source>
        <translation>Larger than</translation>
    </message>
    <message id="cleanup.rule.larger.name">
        <source>Larger than, amount</source>
        <translation>Larger than, amount</translation>
    </message>
    <message id="cleanup.rule.larger.unit_name">
        <source>Size unit</source>
        <translation>Size unit</translation>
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
        <translation>Keep the newest</translation>
    </message>
    <message id="cleanup.rule.newest.unit">
        <source>in each group</source>
        <translation>in each group</translation>
    </message>
    <message id="cleanup.rule.newest.name">
        <source>Keep the newest, count</source>
        <translation>Keep the newest, count</translation>
    </message>
    <message id="cleanup.items.name">
        <source>Items</source>
        <translation>Items</translation>
    </message>
    <message id="cleanup.column.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="cleanup.column.size">
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message id="cleanup.column.date">
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message id="cleanup.column.group">
        <source>Group</source>
        <translation>Group</translation>
    </message>
    <message id="cleanup.column.pin">
        <source>Pin</source>
        <translation>Pin</translation>
    </message>
    <message id="cleanup.column.note">
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message id="cleanup.row.name">
        <source>Move “%1” to the Trash</source>
        <translation>Move “%1” to the Trash</translation>
    </message>
    <message id="cleanup.row.pin">
        <source>Pin “%1”</source>
        <translation>Pin “%1”</translation>
    </message>
    <message id="cleanup.row.pinned">
        <source>Pinned</source>
        <translation>Pinned</translation>
    </message>
    <message id="cleanup.row.unmovable">
        <source>Can’t be moved: it could not be looked at</source>
        <translation>Can’t be moved: it could not be looked at</translation>
    </message>
    <message id="cleanup.row.stale">
        <source>Stale: “%1” no longer exists</source>
        <translation>Stale: “%1” no longer exists</translation>
    </message>
    <message id="cleanup.button_pin">
        <source>Pin</source>
        <translation>Pin</translation>
    </message>
    <message id="cleanup.button_unpin">
        <source>Unpin</source>
        <translation>Unpin</translation>
    </message>
    <message id="cleanup.pin_failed">
        <source>The pin couldn’t be stored: %1</source>
        <translation>The pin couldn’t be stored: %1</translation>
    </message>
    <message id="cleanup.summary.none">
        <source>No items selected</source>
        <translation>No items selected</translation>
    </message>
    <message id="cleanup.summary" numerus="yes">
        <source>%n items, %1 will be moved to the Trash</source>
        <translation>
            <numerusform>%n item, %1 will be moved to the Trash</numerusform>
            <numerusform>%n items, %1 will be moved to the Trash</numerusform>
        </translation>
    </message>
    <message id="cleanup.summary.at_least" numerus="yes">
        <source>%n items, at least %1 will be moved to the Trash</source>
        <translation>
            <numerusform>%n item, at least %1 will be moved to the Trash</numerusform>
            <numerusform>%n items, at least %1 will be moved to the Trash</numerusform>
        </translation>
    </message>
    <message id="cleanup.progress.name">
        <source>Moving to the Trash</source>
        <translation>Moving to the Trash</translation>
    </message>
    <message id="cleanup.progress">
        <source>Moving %v of %m items</source>
        <translation>Moving %v of %m items</translation>
    </message>
    <message id="cleanup.result.problems.name">
        <source>Items not moved</source>
        <translation>Items not moved</translation>
    </message>
    <message id="cleanup.button_move">
        <source>Move to Trash</source>
        <translation>Move to Trash</translation>
    </message>
    <message id="cleanup.button_cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="cleanup.button_stop">
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message id="cleanup.button_done">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="cleanup.skipped.gone">
        <source>it is gone</source>
        <translation>it is gone</translation>
    </message>
    <message id="cleanup.skipped.replaced">
        <source>it was replaced since it was analysed</source>
        <translation>it was replaced since it was analysed</translation>
    </message>
    <message id="cleanup.skipped.changed">
        <source>it changed since it was analysed</source>
        <translation>it changed since it was analysed</translation>
    </message>
    <message id="cleanup.result.moved" numerus="yes">
        <source>Moved %n items (%1) to the Trash.</source>
        <translation>
            <numerusform>Moved %n item (%1) to the Trash.</numerusform>
            <numerusform>Moved %n items (%1) to the Trash.</numerusform>
        </translation>
    </message>
    <message id="cleanup.result.space">
        <source>The space comes back once the Trash is emptied.</source>
        <translation>The space comes back once the Trash is emptied.</translation>
    </message>
    <message id="cleanup.result.none">
        <source>Nothing was moved to the Trash.</source>
        <translation>Nothing was moved to the Trash.</translation>
    </message>
    <message id="cleanup.result.problems_count" numerus="yes">
        <source>%n items could not be moved; the list shows why.</source>
        <translation>
            <numerusform>%n item could not be moved; the list shows why.</numerusform>
            <numerusform>%n items could not be moved; the list shows why.</numerusform>
        </translation>
    </message>
    <message id="cleanup.result.not_tried" numerus="yes">
        <source>Stopped: %n items were left as they were.</source>
        <translation>
            <numerusform>Stopped: %n item was left as it was.</numerusform>
            <numerusform>Stopped: %n items were left as they were.</numerusform>
        </translation>
    </message>
    <message id="cleanup.result.skipped">
        <source>“%1” skipped: %2</source>
        <translation>“%1” skipped: %2</translation>
    </message>
    <message id="cleanup.result.failed">
        <source>“%1” failed: %2</source>
        <translation>“%1” failed: %2</translation>
    </message>
    <message id="undo.moved_from">
        <source>Moved “%1” from %2 to the Trash</source>
        <translation>Moved “%1” from %2 to the Trash</translation>
    </message>
    <message id="undo.moved_many" numerus="yes">
        <source>Moved %n items (%1) from %2 to the Trash</source>
        <translation>
            <numerusform>Moved %n item (%1) from %2 to the Trash</numerusform>
            <numerusform>Moved %n items (%1) from %2 to the Trash</numerusform>
        </translation>
    </message>
    <message id="undo.categories" numerus="yes">
        <source>%n categories</source>
        <translation>
            <numerusform>%n category</numerusform>
            <numerusform>%n categories</numerusform>
        </translation>
    </message>
    <message id="undo.put_back_in">
        <source>Put “%1” back in %2</source>
        <translation>Put “%1” back in %2</translation>
    </message>
    <message id="undo.put_back_many" numerus="yes">
        <source>Put %n items back in %1</source>
        <translation>
            <numerusform>Put %n item back in %1</numerusform>
            <numerusform>Put %n items back in %1</numerusform>
        </translation>
    </message>
    <message id="undo.put_back_some" numerus="yes">
        <source>Put back %1 of %n items in %2; “%3” couldn’t come back: %4</source>
        <translation>
            <numerusform>Put back %1 of %n item in %2; “%3” couldn’t come back: %4</numerusform>
            <numerusform>Put back %1 of %n items in %2; “%3” couldn’t come back: %4</numerusform>
        </translation>
    </message>
    <message id="undo.reason.taken">
        <source>something else is at its place now</source>
        <translation>something else is at its place now</translation>
    </message>
    <message id="undo.reason.gone">
        <source>it is no longer in the Trash</source>
        <translation>it is no longer in the Trash</translation>
    </message>
    <message id="undo.reason.unreachable">
        <source>the volume it is on cannot be reached now</source>
        <translation>the volume it is on cannot be reached now</translation>
    </message>
    <message id="undo.reason.failed">
        <source>it could not be put back; nothing was changed</source>
        <translation>it could not be put back; nothing was changed</translation>
    </message>
    <message id="undo.details">
        <source>Details…</source>
        <translation>Details…</translation>
    </message>
    <message id="undo.details.title">
        <source>Items that couldn’t come back</source>
        <translation>Items that couldn’t come back</translation>
    </message>
    <message id="undo.details.line">
        <source>“%1”: %2</source>
        <translation>“%1”: %2</translation>
    </message>
</context>
</TS>
