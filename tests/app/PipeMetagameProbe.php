<?php
// A tiny metagame for the tests of the named pipes. Told the two pipes as
// parameters (the one it writes, then the one it reads), it waits for a
// keep-alive, sends a command and console text, each in a length frame, and
// reads on until the server says that the user quit.
if ($argc < 3) {
    fwrite(STDERR, "usage: probe.php pipe_to_server pipe_from_server\n");
    exit(1);
}
// The server opens its write end once a reader waits: this end first.
$fromServer = fopen($argv[2], 'rb');
$toServer = fopen($argv[1], 'wb');
if ($fromServer === false || $toServer === false) {
    exit(1);
}

function readExactly($pipe, $count) {
    $data = '';
    while (strlen($data) < $count) {
        $part = fread($pipe, $count - strlen($data));
        if ($part === false || $part === '') {
            return null;
        }
        $data .= $part;
    }
    return $data;
}

function readFrame($pipe) {
    $field = readExactly($pipe, 8);
    return $field === null ? null : readExactly($pipe, intval(trim($field)));
}

function writeFrame($pipe, $text) {
    fwrite($pipe, sprintf('%8d', strlen($text)) . $text);
    fflush($pipe);
}

do {
    $text = readFrame($fromServer);
} while ($text !== null && $text !== '<dummy_event />');
writeFrame($toServer, '<command class="change_game_settings" max_soldiers="137" />');
writeFrame($toServer, 'status;quit');
do {
    $text = readFrame($fromServer);
} while ($text !== null && $text !== '<user_quit_event />');
