# The tests of the Windows build, each binary run under wine
# (CMAKE_CROSSCOMPILING_EMULATOR) by scripts/win-test.sh. One ctest test per
# binary rather than per case: every wine process costs about a second to
# start. The binary's printed summary decides, not only its exit status.

# wxBase set up before any test, as in the Linux binaries; test_main.cpp here
# leaves out what only POSIX has (SIGPIPE, the HTTP libraries), and
# ctype_locale.cpp names locales the Windows C runtime way.
add_library(quorix_win_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ctype_locale.cpp)
target_include_directories(quorix_win_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
quorix_headless(quorix_win_test_support)
target_link_libraries(quorix_win_test_support PUBLIC GTest::gtest)

# Temporary folders, whole-file reads and the log capture.
set(support ${CMAKE_CURRENT_SOURCE_DIR}/support)
add_library(quorix_win_file_test_support STATIC ${support}/temp_dir.cpp ${support}/files.cpp
  ${support}/log_capture.cpp)
quorix_headless(quorix_win_file_test_support)
target_link_libraries(quorix_win_file_test_support PUBLIC quorix_win_test_support quorix_logging)

# The shared helpers of the tests that talk over sockets (clients, test
# certificates, scripted connections); the ones that start processes or read
# /proc stay Linux-only.
add_library(quorix_win_net_test_support STATIC ${support}/test_client.cpp ${support}/tls_probe.cpp
  ${support}/test_certificate.cpp ${support}/connection_script.cpp ${support}/memory_channel.cpp)
quorix_headless(quorix_win_net_test_support)
target_link_libraries(quorix_win_net_test_support PUBLIC quorix_win_file_test_support quorix_http)

#   quorix_win_test_binary(<name> [NETWORK] [EXCLUDE <regex>] [FILES <sources...>]
#                          LIBS <libraries...> [SKIP <tests...>])
# builds tests/<name>/*.cpp (less the Linux-only files), or the FILES given,
# into <name>_tests.exe;
# SKIP names the cases that test what only the Linux build does so far.
# NETWORK adds the socket helpers and starts Winsock and the TLS and transfer
# libraries before the first test.
function(quorix_win_test_binary name)
  cmake_parse_arguments(arg "NETWORK" "EXCLUDE" "LIBS;SKIP;FILES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(arg_FILES)
    set(sources ${arg_FILES})
  endif()
  if(arg_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${arg_EXCLUDE}")
  endif()
  add_executable(${name}_tests ${sources})
  quorix_headless(${name}_tests)
  target_link_libraries(${name}_tests PRIVATE quorix_win_file_test_support ${arg_LIBS})
  if(arg_NETWORK)
    target_sources(${name}_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/network_setup.cpp)
    target_link_libraries(${name}_tests PRIVATE quorix_win_net_test_support)
  endif()
  target_compile_definitions(${name}_tests PRIVATE QUORIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set(filter "")
  if(arg_SKIP)
    list(JOIN arg_SKIP ":" skipped)
    set(filter "--gtest_filter=-${skipped}")
  endif()
  add_test(NAME ${name}_tests COMMAND ${name}_tests ${filter})
  set_tests_properties(${name}_tests PROPERTIES LABELS "unit,wine" TIMEOUT 300
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [1-9][0-9]* tests?"
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
endfunction()

# Code page 0 follows the C library's locale on Linux; what it means on
# Windows (where the C runtime's "C" locale passes every byte through and
# "C.UTF-8" does not exist) comes with the platform layer. wxString holds
# UTF-16 there, so a character above U+10FFFF cannot even be built.
quorix_win_test_binary(util LIBS quorix_util SKIP
  TextEncodingTest.LocalCodePageFollowsTheCLibraryLocale
  TextEncodingTest.LocalCodePageUnderLatin1ReadsOneCharacterPerByte
  BufferWriterTest.TextsThatCannotBeWrittenAppendNothing)
quorix_win_test_binary(json LIBS quorix_json)
# The local server over real loopback sockets, plain and TLS. Left out: the
# descriptor-limit tests (fork, rlimit), the memory tests that read /proc, the
# peer-owner tables of /proc/net (the Windows look-up answers pid 0 under
# wine), the raw POSIX socket test and the interoperability run of a Python
# client. Winsock cannot shut a listening socket down, the way the test of a
# failing listener kills it.
quorix_win_test_binary(http NETWORK
  EXCLUDE "/(server_limits|server_file|server_peer|socket_channel|ws_interop|response)_test\\.cpp$"
  LIBS quorix_http
  SKIP "PlainAndTls/HttpTest.KillingTheListeningSocketReportsOneServerError/*"
       # HTML error pages are the Linux build's; server_style_test.cpp checks
       # the Windows program's plain-text bodies.
       "PlainAndTls/HttpTest.OversizedHeadsGetThe400PageAndTheConnectionEnds/*"
       "PlainAndTls/HttpTest.The404PageNamesMethodAndUri/*")
# The INI reader and writer (the Windows program's settings file is one).
# The process helpers under Windows names are the system's own there.
quorix_win_test_binary(portability EXCLUDE "/platform_test\\.cpp$" LIBS quorix_portability)
# Settings, command line and message texts of the application shell.
# Auto-start on Windows is the registry's, not a file.
quorix_win_test_binary(ui EXCLUDE "/autostart_test\\.cpp$" LIBS quorix_ui_core)
target_sources(ui_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/settings_file_test.cpp)
# The instance file and its lock (a named mutex here), the liveness ping and
# the stop and restart requests. Left out: the tests that start agent
# processes by fork, read /proc's socket tables and sessions, or plant links
# and FIFOs in the shared folder.
quorix_win_test_binary(service NETWORK
  EXCLUDE "/(agent_child_test|agent_process|instance_lock_test|instance_process_test|instance_planted_test|session_test)\\.cpp$"
  LIBS quorix_service)
target_sources(http_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/server_style_test.cpp)
# The Windows launcher (CreateProcess, the command interpreter, the shell)
# and the lock that keeps one agent per session.
quorix_win_test_binary(win_os FILES ${CMAKE_CURRENT_LIST_DIR}/win_os_test.cpp LIBS quorix_win)
# Firefox's stores through certutil: a stand-in records how it is called.
add_executable(fake_certutil ${CMAKE_CURRENT_LIST_DIR}/fake_certutil.cpp)
quorix_win_test_binary(firefox_trust FILES ${CMAKE_CURRENT_LIST_DIR}/firefox_trust_test.cpp
  LIBS quorix_trust)
add_dependencies(firefox_trust_tests fake_certutil)
target_compile_definitions(firefox_trust_tests PRIVATE FAKE_CERTUTIL="$<TARGET_FILE:fake_certutil>")
target_sources(http_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/proxy_test.cpp)
# Printing through the spooler, to the private print scheduler of the run
# (wine hands the spooler's printers and raw jobs to it): the same fixture
# as the Linux print tests.
add_test(NAME cups_server_start COMMAND ${CMAKE_SOURCE_DIR}/scripts/cups-test-server.sh start ${QUORIX_CUPS_DIR})
add_test(NAME cups_server_stop COMMAND ${CMAKE_SOURCE_DIR}/scripts/cups-test-server.sh stop ${QUORIX_CUPS_DIR})
set_tests_properties(cups_server_start PROPERTIES FIXTURES_SETUP cups LABELS "cups,wine")
set_tests_properties(cups_server_stop PROPERTIES FIXTURES_CLEANUP cups LABELS "cups,wine")
quorix_win_test_binary(print_spooler FILES ${CMAKE_CURRENT_LIST_DIR}/print_spooler_test.cpp
  LIBS quorix_print quorix_json)
# PDF documents through the shell's "printto" verb: a stand-in registered in
# the prefix's HKCU\Software\Classes records the file and the printer it is
# given (also the "open" verb of mail addresses, in the invoke family's test).
add_executable(fake_handler ${CMAKE_CURRENT_LIST_DIR}/fake_handler.cpp)
target_link_libraries(fake_handler PRIVATE shell32)
quorix_win_test_binary(pdf_print FILES ${CMAKE_CURRENT_LIST_DIR}/pdf_print_test.cpp
  LIBS quorix_print advapi32)
add_dependencies(pdf_print_tests fake_handler)
target_compile_definitions(pdf_print_tests PRIVATE FAKE_HANDLER="$<TARGET_FILE:fake_handler>")
set_tests_properties(print_spooler_tests PROPERTIES FIXTURES_REQUIRED cups RUN_SERIAL TRUE
  ENVIRONMENT "CUPS_SERVER=${QUORIX_CUPS_DIR}/cups.sock;QUORIX_TEST_PRINTER=quorix-default;QUORIX_TEST_PRINTER_OUTPUT=${QUORIX_CUPS_DIR}/default.out")
# The command families that the Windows program routes so far, through the
# same tests as on Linux where they port, on an agent with its real servers.
# Left out: the check that TCP handles never reach the agent's own
# descriptors (it asks the POSIX descriptor table), and the check that the
# Linux build leaves the TCP family unrouted (families_test.cpp checks the
# Windows routing). The execution family's Linux tests drive shell stubs and
# the client program's notice, which the Windows launcher does not have:
# exec_family_test.cpp here tests CreateProcess and the shell instead.
# The invoke family: invoke_family_test.cpp tests the Windows actions (the
# Linux tests stub lpr and xdg-open, and serve downloads from a child
# process). The file system family: the block transfers' tests run here on a desktop
# home of the Windows fixture (win-fs_fixture.cpp); left out are the full
# disk (a tmpfs or a file size limit), links and FIFOs planted at a
# download's names (transfer_links_test.cpp) and the client program's
# end-of-copy notice (transfer_notice_test.cpp), which the Windows program
# does not give. The local commands'
# Linux tests check the Linux questions, links and hidden entries, and the
# web transfers' tests run a Python server as a child process:
# fs_family_test.cpp here tests what the Windows program does instead (and
# the black-box test its web transfers).
set(protocol_tests_dir ${CMAKE_CURRENT_SOURCE_DIR}/protocol)
quorix_win_test_binary(protocol NETWORK
  FILES ${protocol_tests_dir}/tcp_family_test.cpp ${protocol_tests_dir}/info_family_test.cpp
        ${protocol_tests_dir}/worker_threads_test.cpp
        ${protocol_tests_dir}/family_session.cpp ${protocol_tests_dir}/fields.cpp
        ${protocol_tests_dir}/fs_fixture.cpp ${protocol_tests_dir}/transfer_family_test.cpp
        ${support}/agent_harness.cpp ${support}/scripted_desk.cpp
        ${CMAKE_CURRENT_LIST_DIR}/families_test.cpp ${CMAKE_CURRENT_LIST_DIR}/exec_family_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/win-fs_fixture.cpp ${CMAKE_CURRENT_LIST_DIR}/fs_family_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/invoke_family_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ferlo_update_test.cpp ${CMAKE_CURRENT_LIST_DIR}/alias_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tarvo_install_test.cpp
        ${CMAKE_SOURCE_DIR}/tests/protocol/update_address_test.cpp
  LIBS quorix_protocol
  SKIP "Protocols/InfoFamily.TheTcpFamilyIsNotRoutedByThisBuild/*"
       "Protocols/BlockTransfer.AFullDiskFailsAndLeavesTheTargetAsItWas/*")
# The invoke family's mail addresses and PDF documents reach the stand-in
# handler.
add_dependencies(protocol_tests fake_handler)
target_compile_definitions(protocol_tests PRIVATE FAKE_HANDLER="$<TARGET_FILE:fake_handler>")
# The agent's own update: a stand-in installer that leaves a marker file
# when started, served by the test agent's own TLS server.
add_executable(update_marker ${CMAKE_CURRENT_LIST_DIR}/update_marker.cpp)
add_dependencies(protocol_tests update_marker)
target_compile_definitions(protocol_tests PRIVATE UPDATE_MARKER_EXE="$<TARGET_FILE:update_marker>")
# The registry (3) and media (8) families of the Windows program through
# real frames, on the prefix's own registry and the system's sound service.
quorix_win_test_binary(registry_media NETWORK
  FILES ${CMAKE_CURRENT_LIST_DIR}/registry_family_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/media_family_test.cpp
        ${protocol_tests_dir}/family_session.cpp ${protocol_tests_dir}/fields.cpp
        ${support}/agent_harness.cpp ${support}/scripted_desk.cpp
  LIBS quorix_protocol quorix_json advapi32)
# The print family of the Windows program through real frames, and the line
# printer's moves and device strings that it shares with the print tests, on
# the spooler's default printer of the private print scheduler.
quorix_win_test_binary(print_family NETWORK
  FILES ${CMAKE_CURRENT_LIST_DIR}/print_family_test.cpp
        ${CMAKE_SOURCE_DIR}/tests/print/line_printer_test.cpp
        ${CMAKE_SOURCE_DIR}/tests/print/cobol_layout_test.cpp
        ${CMAKE_SOURCE_DIR}/tests/print/cobol_columns_test.cpp
        ${protocol_tests_dir}/family_session.cpp ${protocol_tests_dir}/fields.cpp
        ${support}/agent_harness.cpp ${support}/scripted_desk.cpp
  LIBS quorix_protocol quorix_print quorix_json winspool)
set_tests_properties(print_family_tests PROPERTIES FIXTURES_REQUIRED cups RUN_SERIAL TRUE
  ENVIRONMENT "CUPS_SERVER=${QUORIX_CUPS_DIR}/cups.sock;QUORIX_TEST_PRINTER=quorix-default;QUORIX_TEST_PRINTER_OUTPUT=${QUORIX_CUPS_DIR}/default.out")

# The Windows program itself, black-box: a Linux-side Python driver starts
# quorix-win.exe under wine (a fresh prefix of its own and a private X
# display) and speaks to it over 127.0.0.1 only; see the script's header.
# winhttp_ping.exe is a client of the system's HTTP stack, with which the
# test asks whether the program's certificate is trusted inside the prefix.
if(TARGET quorix-win)
  find_program(QUORIX_PYTHON3 python3 REQUIRED)
  add_executable(winhttp_ping ${CMAKE_CURRENT_LIST_DIR}/winhttp_ping.cpp)
  target_link_libraries(winhttp_ping PRIVATE winhttp)
  # curl_ping.exe: the same question asked by libcurl over OpenSSL, trusting
  # the system's ROOT store.
  find_package(CURL REQUIRED)  # imported targets are local to the folder that finds them
  add_executable(curl_ping ${CMAKE_CURRENT_LIST_DIR}/curl_ping.cpp)
  target_link_libraries(curl_ping PRIVATE CURL::libcurl)
  add_test(NAME quorix_win_blackbox
    COMMAND ${QUORIX_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/quorix_win_test.py $<TARGET_FILE:quorix-win>
            $<TARGET_FILE:winhttp_ping> $<TARGET_FILE:curl_ping>)
  # unittest prints "FAILED (...)" on failure besides its exit status. The
  # print test sends a job through the program to the private print
  # scheduler's default queue and reads the file its device writes.
  set_tests_properties(quorix_win_blackbox PROPERTIES LABELS "wine;blackbox" TIMEOUT 1200
    RUN_SERIAL TRUE FAIL_REGULAR_EXPRESSION "FAILED \\(" FIXTURES_REQUIRED cups
    ENVIRONMENT "CUPS_SERVER=${QUORIX_CUPS_DIR}/cups.sock;QUORIX_TEST_PRINTER=quorix-default;QUORIX_TEST_PRINTER_OUTPUT=${QUORIX_CUPS_DIR}/default.out")
endif()
