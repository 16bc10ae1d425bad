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
</context>
</TS>
