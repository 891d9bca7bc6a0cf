// Independent reference of the exchange encryption, as the web client does it, written with
// node:crypto and zlib only. Prints one line per case: the fixtures of EnveloppeEchangeTest.cpp.
//   node chiffrement-echange.mjs
import { createCipheriv, createHash } from 'node:crypto';
import { deflateRawSync } from 'node:zlib';

const md5 = (b) => createHash('md5').update(b).digest();
const aes = (clair, cle, iv) => {
  const c = createCipheriv('aes-128-cbc', md5(Buffer.from(cle, 'utf8')),
                           iv === null ? Buffer.alloc(16) : md5(Buffer.from(iv, 'latin1')));
  return Buffer.concat([c.update(clair), c.final()]).toString('hex').toUpperCase();
};
// Server side: UTF-8 bytes, optionally raw-deflated. Client side (requests): the hexadecimal of
// the UTF-8 bytes, raw-deflated.
const serveur = (t, cle, iv, comp) => {
  const o = Buffer.from(t, 'utf8');
  return aes(comp ? deflateRawSync(o) : o, cle, iv);
};
const client = (t, cle, iv) =>
  aes(deflateRawSync(Buffer.from(Buffer.from(t, 'utf8').toString('hex').toUpperCase(), 'latin1')), cle, iv);

const cas = [
  ['serveur', '1', '', null, false],
  ['serveur', '{"nom":"FonctionParametres","data":{}}', '', null, true],
  ['serveur', 'déjà vu €', 'clé de session', 'vecteur-initial!', false],
  ['serveur', '{"a":"' + 'x'.repeat(300) + '"}', 'k', 'iv', true],
  ['client', '{"data":{"Uuid":"AAAAAAAAAAAAAAAAAAAAAA=="}}', '', null],
  ['client', '{"data":{"identifiant":"élève"}}', 'clé de session', 'vecteur-initial!'],
];
for (const [genre, t, cle, iv, comp] of cas)
  console.log(JSON.stringify([genre, t, cle, iv, genre === 'serveur' ? comp : true,
                              genre === 'serveur' ? serveur(t, cle, iv, comp) : client(t, cle, iv)]));
