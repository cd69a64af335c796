// ioBroker.sia, a DC-09 receiver written by others, as the peer of the
// console's DC-09 input and of dravnik-sim:
//   node iobroker_sia_peer.js receive PORT SECONDS   its receiver on TCP and UDP
//   node iobroker_sia_peer.js send PORT              messages to the console, each
//                                                    answer compared with ioBroker's
// Accounts: 5555 plain, 1234 AES-128, 4321 AES-256 (keys below).
'use strict';
const net = require('net');
const dgram = require('dgram');
const crypto = require('crypto');
const { sia } = require('iobroker.sia/build/lib/sia.js');

const KEY128 = '2B7E151628AED2A6ABF7158809CF4F3C';
const KEY256 = '603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4';
const accounts = () => [
    { accountnumber: '5555', aes: false },
    { accountnumber: '1234', aes: true, hex: true, password: KEY128 },
    { accountnumber: '4321', aes: true, hex: true, password: KEY256 },
];

function peer(port) {
    const s = new sia({ host: '127.0.0.1', port, timeout: 30 });
    s.setAccounts(accounts());
    return s;
}

// ioBroker's own CRC, ACK and time stamp, for what we send and expect.
const reference = peer(0);

function receive(port, seconds) {
    const s = peer(port);
    const seen = { accepted: 0, refused: 0, errors: [] };
    s.on('sia', (message, error) => {
        if (message) {
            seen.accepted++;
        } else {
            seen.refused++;
            seen.errors.push(error);
        }
    });
    s.serverStartTCP();
    s.serverStartUDP();
    const report = () => {
        console.log(JSON.stringify(seen));
        process.exit(0);
    };
    process.on('SIGTERM', report);
    setTimeout(report, seconds * 1000);
}

function frame(body) {
    const hex = (n) => `0000${n.toString(16)}`.slice(-4).toUpperCase();
    return Buffer.from(`\n${hex(reference.crc16str(body))}${hex(body.length)}${body}\r`);
}

function encrypt(keyHex, text) {
    const key = Buffer.from(keyHex, 'hex');
    const cipher = crypto.createCipheriv(`aes-${key.length * 8}-cbc`, key, Buffer.alloc(16));
    cipher.setAutoPadding(false);
    return Buffer.concat([cipher.update(text), cipher.final()]).toString('hex').toUpperCase();
}

function decrypt(keyHex, hexText) {
    const key = Buffer.from(keyHex, 'hex');
    const decipher = crypto.createDecipheriv(`aes-${key.length * 8}-cbc`, key, Buffer.alloc(16));
    decipher.setAutoPadding(false);
    return Buffer.concat([decipher.update(Buffer.from(hexText, 'hex')), decipher.final()]).toString('latin1');
}

function message(c, seq, ts) {
    const head = `"${c.key ? '*' : ''}${c.token}"${String(seq).padStart(4, '0')}R0L0#${c.account}[`;
    const clear = `${c.data}]_${ts}`;
    if (!c.key) {
        return frame(head + clear);
    }
    const padded = '|' + clear;
    const pad = 'X'.repeat((16 - (padded.length % 16)) % 16);
    return frame(head + encrypt(c.key, pad + padded));
}

const cases = [
    { name: 'ADM-CID plain, TCP', token: 'ADM-CID', account: '5555', data: '#5555|1130 01 003', line: '5555->E130->01->003' },
    { name: 'ADM-CID restore, UDP', token: 'ADM-CID', account: '5555', data: '#5555|3130 01 003', line: '5555->R130->01->003', udp: true },
    { name: 'SIA-DCS group and zone, TCP', token: 'SIA-DCS', account: '5555', data: '#5555|Nri2/FA12', line: '5555->E110->02->012' },
    { name: 'ADM-CID AES-128, TCP', token: 'ADM-CID', account: '1234', key: KEY128, data: '#1234|1401 01 007', line: '1234->E401->01->007' },
    { name: 'SIA-DCS AES-256, UDP', token: 'SIA-DCS', account: '4321', key: KEY256, data: '#4321|Nri1/BA05', line: '4321->E130->01->005', udp: true },
];

function exchange(port, c, bytes) {
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`${c.name}: no answer in 10 s`)), 10000);
        const done = (answer) => {
            clearTimeout(timer);
            resolve(answer);
        };
        if (c.udp) {
            const socket = dgram.createSocket('udp4');
            socket.on('message', (answer) => {
                socket.close();
                done(answer);
            });
            socket.send(bytes, port, '127.0.0.1');
        } else {
            const socket = net.connect(port, '127.0.0.1', () => socket.write(bytes));
            let answer = Buffer.alloc(0);
            socket.on('data', (chunk) => {
                answer = Buffer.concat([answer, chunk]);
                if (answer.includes(13)) {
                    socket.destroy();
                    done(answer);
                }
            });
            socket.on('error', reject);
        }
    });
}

// The answer up to its data: what ioBroker's ACK and ours must share byte for byte.
const headOf = (answer) => answer.toString('latin1').slice(9, answer.indexOf('['));

async function send(port) {
    let failures = 0;
    for (const [i, c] of cases.entries()) {
        const bytes = message(c, i + 1, reference.getSIATimestampFromUTCDateNow());
        const expected = reference.createACK(reference.parseSIA(bytes)); // ioBroker's answer to it
        const answer = await exchange(port, c, bytes);
        const problems = [];
        if (!c.key && !answer.equals(expected)) {
            problems.push(`answer ${JSON.stringify(answer.toString('latin1'))}, ioBroker answers ${JSON.stringify(expected.toString('latin1'))}`);
        }
        if (c.key) {
            const text = answer.toString('latin1');
            const body = text.slice(9, -1);
            if (headOf(answer) !== headOf(expected)) {
                problems.push(`head ${headOf(answer)}, ioBroker's ${headOf(expected)}`);
            }
            if (text.slice(1, 5) !== frame(body).toString('latin1').slice(1, 5)) {
                problems.push('CRC differs from the one ioBroker computes');
            }
            const clear = decrypt(c.key, body.slice(body.indexOf('[') + 1));
            if (!/\|\]_\d\d:\d\d:\d\d,\d\d-\d\d-\d{4}$/.test(clear) || !reference.isInTime(clear.slice(-19), '')) {
                problems.push(`decrypted answer ${JSON.stringify(clear)}`);
            }
        }
        console.log(`${problems.length ? 'FAIL' : 'ok  '} ${c.name}: ${answer.toString('latin1').trim()}${problems.length ? '\n     ' + problems.join('\n     ') : ''}`);
        failures += problems.length ? 1 : 0;
    }
    console.log(JSON.stringify({ lines: cases.map((c) => c.line) }));
    process.exit(failures ? 1 : 0);
}

const [role, port, seconds] = process.argv.slice(2);
if (role === 'receive') {
    receive(Number(port), Number(seconds || 60));
} else if (role === 'send') {
    send(Number(port)).catch((error) => {
        console.error(error.message);
        process.exit(1);
    });
} else {
    console.error('usage: node iobroker_sia_peer.js receive PORT [SECONDS] | send PORT');
    process.exit(2);
}
